/**
 * Recorded sites in finished frames: before a frame is drawn its site frames are decoded;
 * while it is drawn they are swapped into the devices' screen textures; when the frame
 * renderer is done each texture gets back the image it showed before.
 */
import type { Texture } from "three";
import type { EvaluatedScene } from "../../model/animation";
import type { Device, SiteMedia } from "../../model/project";
import { isFrameClosed } from "./frames";
import { siteFrameCacheFor, siteInstant } from "./siteFrameCache";
import { siteScreenOf } from "./siteTexture";

function sitesOf(scene: EvaluatedScene): { device: Device; site: SiteMedia }[] {
  const out: { device: Device; site: SiteMedia }[] = [];
  for (const device of scene.devices) {
    if (device.media.type === "site") out.push({ device, site: device.media });
  }
  return out;
}

/** Waits for every site frame the scene shows. A failure is logged and leaves the frame as it was. */
export async function prepareSiteFrames(scene: EvaluatedScene): Promise<void> {
  for (const { device, site } of sitesOf(scene)) {
    try {
      await siteFrameCacheFor(site).ensure(siteInstant(site, device.siteTime));
    } catch (error) {
      console.warn("frame do site na exportação:", error);
    }
  }
}

/** Swaps site frames into registered screen textures and gives the previous images back. */
export class SiteFrameSwapper {
  private readonly remembered = new Map<Texture, unknown>();

  constructor(private readonly screens: ReadonlyMap<string, { texture: Texture }>) {}

  pose(scene: EvaluatedScene): void {
    for (const { device, site } of sitesOf(scene)) {
      const slot = this.screens.get(device.id);
      if (!slot) continue;
      const texture = slot.texture;
      if (!this.remembered.has(texture)) this.remembered.set(texture, texture.image);
      const frame = siteFrameCacheFor(site).peek(siteInstant(site, device.siteTime));
      if (frame && texture.image !== frame) {
        texture.image = frame;
        texture.needsUpdate = true;
      }
    }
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
  }
}
