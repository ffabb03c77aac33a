/**
 * Recorded sites in finished frames: before a frame is drawn its site frames are decoded;
 * while it is drawn they are swapped into the devices' screen textures; when the frame
 * renderer is done each texture gets back the image it showed before.
 *
 * The export uploads its frame to the texture itself, the first time it poses a screen and
 * whenever the frame changes: the live screen may hold the very same frame, but its upload
 * may have come out empty (a frame's upload to WebGL can give nothing while the frame draws
 * fine elsewhere), and then every exported frame would show a black screen. Each upload is
 * checked when a checker is given; one that stays empty fails the frame.
 */
import type { Texture } from "three";
import type { EvaluatedScene } from "../../model/animation";
import type { Device, SiteMedia } from "../../model/project";
import { isFrameClosed, type ClosableFrame } from "./frames";
import { siteFrameCacheFor, siteInstant } from "./siteFrameCache";
import { siteScreenOf } from "./siteTexture";
import { uploadUntilDrawn, type UploadCheck } from "./uploadCheck";

/** The frame cache of a site, as far as finished frames go. */
export interface SiteFrameSource {
  ensure(t: number): Promise<ClosableFrame>;
  peek(t: number): ClosableFrame | null;
}

export type SiteFrameSources = (site: SiteMedia) => SiteFrameSource;

export const SITE_FRAME_UNAVAILABLE = "o quadro do site não pôde ser desenhado";

function sitesOf(scene: EvaluatedScene): { device: Device; site: SiteMedia }[] {
  const out: { device: Device; site: SiteMedia }[] = [];
  for (const device of scene.devices) {
    if (device.media.type === "site") out.push({ device, site: device.media });
  }
  return out;
}

/** Why the last decode for a site failed, kept for the message of the frame that needed it. */
const decodeFailures = new WeakMap<SiteMedia, unknown>();

/**
 * Waits for every site frame the scene shows. A failure is logged here and fails the frame
 * when it is posed, since a screen without its frame must not be written out.
 */
export async function prepareSiteFrames(
  scene: EvaluatedScene,
  sources: SiteFrameSources = siteFrameCacheFor,
): Promise<void> {
  for (const { device, site } of sitesOf(scene)) {
    try {
      await sources(site).ensure(siteInstant(site, device.siteTime));
      decodeFailures.delete(site);
    } catch (error) {
      decodeFailures.set(site, error);
      console.warn("frame do site na exportação:", error);
    }
  }
}

function unavailable(device: Device, site: SiteMedia, t: number): Error {
  const cause = decodeFailures.get(site);
  const why =
    cause instanceof Error ? cause.message : cause ? String(cause) : "quadro fechado ou ausente";
  return new Error(`${SITE_FRAME_UNAVAILABLE} (${device.name}, ${t.toFixed(2)} s): ${why}`);
}

/** Swaps site frames into registered screen textures and gives the previous images back. */
export class SiteFrameSwapper {
  private readonly remembered = new Map<Texture, unknown>();
  /** The frame this swapper last uploaded to each texture. */
  private readonly uploaded = new Map<Texture, ClosableFrame>();

  constructor(
    private readonly screens: ReadonlyMap<string, { texture: Texture }>,
    private readonly sources: SiteFrameSources = siteFrameCacheFor,
    private readonly check: UploadCheck | null = null,
  ) {}

  /** Puts each site's frame on its screen; throws when a frame cannot be drawn. */
  pose(scene: EvaluatedScene): void {
    for (const { device, site } of sitesOf(scene)) {
      const slot = this.screens.get(device.id);
      if (!slot) continue;
      const texture = slot.texture;
      if (!this.remembered.has(texture)) this.remembered.set(texture, texture.image);
      const t = siteInstant(site, device.siteTime);
      const frame = this.sources(site).peek(t);
      if (!frame || isFrameClosed(frame)) throw unavailable(device, site, t);
      if (this.uploaded.get(texture) !== frame) {
        texture.image = frame;
        this.upload(texture, device, t);
        this.uploaded.set(texture, frame);
      }
    }
  }

  private upload(texture: Texture, device: Device, t: number): void {
    const drawn = uploadUntilDrawn(texture, this.check, (attempt) =>
      console.warn(
        `frame do site veio vazio da GPU (${device.name}, ${t.toFixed(2)} s), tentativa ${attempt}`,
      ),
    );
    if (drawn) return;
    throw new Error(
      `${SITE_FRAME_UNAVAILABLE} (${device.name}, ${t.toFixed(2)} s): o envio do quadro para a GPU veio vazio`,
    );
  }

  restore(): void {
    for (const [texture, image] of this.remembered) {
      if (!isFrameClosed(image)) {
        if (texture.image !== image) {
          texture.image = image;
          texture.needsUpdate = true;
        }
      } else {
        // The live frame was closed meanwhile: let the screen decode its instant again.
        siteScreenOf(texture)?.refresh();
      }
    }
    this.remembered.clear();
    this.uploaded.clear();
  }
}
