/**
 * The screen texture of a device whose media is a recorded site. It follows `siteTime`:
 * each new target is served from the frame cache when possible, otherwise decoded, with one
 * decode in flight per device so intermediate instants are skipped and the latest one wins.
 *
 * With a checker, each new frame is uploaded as soon as it is put on the texture and its
 * upload checked: a frame's upload can come out empty, and since the texture is uploaded
 * again only when the frame changes, the screen would stay black until the playhead moved.
 * An empty upload is tried again a few times; a frame whose upload is good costs nothing more.
 */
import {
  LinearFilter,
  LinearMipmapLinearFilter,
  SRGBColorSpace,
  type Texture,
  VideoFrameTexture,
} from "three";
import type { SiteMedia } from "../../model/project";
import { isFrameClosed } from "./frames";
import { frameKey, siteFrameCacheFor, siteInstant, type SiteFrameCache } from "./siteFrameCache";
import { uploadUntilDrawn, type UploadCheck } from "./uploadCheck";

/** Read-ahead in the direction of motion keeps playback smooth. */
const READ_AHEAD = 0.15;

export interface SiteTextureOptions {
  /** Asks the viewport for a new frame. */
  invalidate: () => void;
  anisotropy?: number;
  /** Called once, when the first frame is on the texture. */
  onFirstFrame?: (texture: Texture) => void;
  cache?: SiteFrameCache;
  /** Uploads the texture now and tells whether the upload holds a picture. */
  check?: UploadCheck;
}

const screens = new WeakMap<Texture, SiteScreenTexture>();

/**
 * Recordings whose frames could not be read, by their video's address, with why. A recording
 * that fails once always will (its opening is kept), so a headless export can stop at once.
 */
const unreadable = new Map<string, string>();

/** Why the frames of the recording at `video` cannot be read, if they cannot. */
export function siteProblem(video: string): string | undefined {
  return unreadable.get(video);
}

/** The site texture behind a registered screen texture, if it is one. */
export function siteScreenOf(texture: Texture): SiteScreenTexture | undefined {
  return screens.get(texture);
}

export class SiteScreenTexture {
  readonly texture = new VideoFrameTexture();
  readonly site: SiteMedia;
  private readonly cache: SiteFrameCache;
  private readonly options: SiteTextureOptions;
  private target = 0;
  private previousTarget = 0;
  private direction = 1;
  private shownKey: number | null = null;
  private pumping = false;
  private disposed = false;
  private hasFrame = false;

  constructor(site: SiteMedia, options: SiteTextureOptions) {
    this.site = site;
    this.options = options;
    this.cache = options.cache ?? siteFrameCacheFor(site);
    const t = this.texture;
    t.colorSpace = SRGBColorSpace;
    t.generateMipmaps = true;
    t.minFilter = LinearMipmapLinearFilter;
    t.magFilter = LinearFilter;
    t.anisotropy = Math.max(1, options.anisotropy ?? 1);
    screens.set(t, this);
  }

  /** Follows a new `siteTime` (values outside 0…1 count as the nearest bound). */
  setSiteTime(siteTime: number): void {
    this.target = siteInstant(this.site, siteTime);
    this.direction = this.target >= this.previousTarget ? 1 : -1;
    this.previousTarget = this.target;
    void this.pump();
  }

  /** Shows the current target again, e.g. after an export put another frame on the texture. */
  refresh(): void {
    this.shownKey = null;
    void this.pump();
  }

  dispose(): void {
    this.disposed = true;
    screens.delete(this.texture);
    this.texture.dispose();
  }

  private show(frame: VideoFrame, key: number, t: number): void {
    if (this.texture.image !== frame) {
      this.texture.image = frame;
      this.upload(t);
    }
    this.shownKey = key;
    if (!this.hasFrame) {
      this.hasFrame = true;
      this.options.onFirstFrame?.(this.texture);
    }
    this.options.invalidate();
  }

  /** Uploads the new frame, checked when a checker is given; one that stays empty is left. */
  private upload(t: number): void {
    const drawn = uploadUntilDrawn(this.texture, this.options.check ?? null, (attempt) =>
      console.warn(`frame do site veio vazio da GPU (${t.toFixed(2)} s), tentativa ${attempt}`),
    );
    if (!drawn) console.warn(`frame do site segue vazio na GPU (${t.toFixed(2)} s): desistindo`);
  }

  private async pump(): Promise<void> {
    if (this.pumping) return;
    this.pumping = true;
    try {
      while (!this.disposed) {
        const t = this.target;
        const key = frameKey(t);
        if (key === this.shownKey && !isFrameClosed(this.texture.image)) return;
        const cached = this.cache.peek(t);
        if (cached) {
          this.cache.prefetch(t + this.direction * READ_AHEAD);
          this.show(cached, key, t);
          continue;
        }
        let frame: VideoFrame;
        try {
          frame = await this.cache.ensure(t);
        } catch (error) {
          console.warn("frame do site falhou:", error);
          if (!this.disposed) {
            unreadable.set(this.site.video, error instanceof Error ? error.message : String(error));
          }
          return;
        }
        if (this.disposed) return;
        this.show(frame, key, t);
      }
    } finally {
      this.pumping = false;
    }
  }
}
