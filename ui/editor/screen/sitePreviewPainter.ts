/**
 * Paints a recorded site's frame at a scroll position onto a canvas. One decode at a time:
 * while one runs, newer positions only replace the target, so the latest wins; a frame key
 * already painted is not painted again.
 */
import type { SiteMedia } from "../../model/project";
import { frameKey, siteFrameCacheFor, siteInstant, type SiteFrameCache } from "../../render/sites";
import { isFrameClosed } from "../../render/sites/frames";

export class SitePreviewPainter {
  private readonly cache: SiteFrameCache;
  private target = 0;
  private shownKey: number | null = null;
  private busy = false;
  private disposed = false;

  constructor(
    private readonly site: SiteMedia,
    private readonly canvas: HTMLCanvasElement,
  ) {
    this.cache = siteFrameCacheFor(site);
  }

  show(siteTime: number): void {
    this.target = siteInstant(this.site, siteTime);
    void this.pump();
  }

  dispose(): void {
    this.disposed = true;
  }

  /** The frame is copied at once, so the cache may close it right after. */
  private paint(frame: VideoFrame, key: number): boolean {
    const ctx = this.canvas.getContext("2d");
    if (!ctx || isFrameClosed(frame)) return false;
    ctx.drawImage(frame, 0, 0, this.canvas.width, this.canvas.height);
    this.shownKey = key;
    return true;
  }

  private async pump(): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    try {
      while (!this.disposed) {
        const t = this.target;
        const key = frameKey(t);
        if (key === this.shownKey) return;
        const cached = this.cache.peek(t);
        try {
          const frame = cached ?? (await this.cache.ensure(t));
          if (this.disposed || !this.paint(frame, key)) return;
        } catch (error) {
          console.warn("frame do site falhou:", error);
          return;
        }
      }
    } finally {
      this.busy = false;
    }
  }
}
