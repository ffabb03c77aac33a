/**
 * Decoded frames of one recorded site, asked for by time. Scrubbing, playback and export all
 * go through `peek` (never waits), `ensure` (decodes as needed) and `prefetch` (read-ahead).
 *
 * Frames sit on a 1/60 s key grid; at most 24 are kept, oldest evicted first. The last two
 * frames handed out may still be on a screen, so an evicted one of them is retired and closed
 * only once two newer frames have been handed out. Requests run one after another (the
 * chain) and requests for the same key share one result. A sequential reader is kept open so
 * that forward scrubbing within 0.6 s continues decoding instead of seeking.
 */
import type { SiteMedia } from "../../model/project";
import { closeFrame, isFrameClosed, type ClosableFrame } from "./frames";
import { openRecording, type OpenedRecording, type RecordingSample } from "./recordingSource";

export const KEYS_PER_SECOND = 60;
const MAX_FRAMES = 24;
/** A cached frame serves instants up to this far from its timestamp. */
const MATCH_WINDOW = 1.2 / KEYS_PER_SECOND;
/** Forward jumps up to this far keep reading from the open reader. */
const CONTINUE_WINDOW = 0.6;
/** Samples nearer than this to the target are kept; others are released at once. */
const KEEP_WINDOW = 0.3;
/** A backward seek starts this early so the frames just before the target get cached too. */
const BACKWARD_LEAD = 0.3;
const FORWARD_LEAD = 0.02;
/** Recordings are never asked for later than this before their end. */
export const END_MARGIN = 0.05;
const RELEASE_AFTER_MS = 10_000;

export function frameKey(t: number): number {
  return Math.round(t * KEYS_PER_SECOND);
}

interface CachedFrame<F> {
  frame: F;
  timestamp: number;
}

interface SequentialReader<F extends ClosableFrame> {
  samples: AsyncIterator<RecordingSample<F>>;
  /** Timestamp of the last sample read. */
  cursor: number;
}

export interface SiteFrameCacheOptions<F extends ClosableFrame> {
  open?: (site: SiteMedia) => Promise<OpenedRecording<F>>;
  releaseAfterMs?: number;
}

export class SiteFrameCache<F extends ClosableFrame = VideoFrame> {
  readonly site: SiteMedia;
  private readonly frames = new Map<number, CachedFrame<F>>();
  private readonly pending = new Map<number, Promise<F>>();
  private readonly retired = new Set<F>();
  private served: F | null = null;
  private previous: F | null = null;
  private chain: Promise<unknown> = Promise.resolve();
  private opening: Promise<OpenedRecording<F>> | null = null;
  private reading: SequentialReader<F> | null = null;
  private releaseTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly openFn: (site: SiteMedia) => Promise<OpenedRecording<F>>;
  private readonly releaseAfterMs: number;
  private disposed = false;

  constructor(site: SiteMedia, options: SiteFrameCacheOptions<F> = {}) {
    this.site = site;
    this.openFn =
      options.open ?? (openRecording as unknown as (s: SiteMedia) => Promise<OpenedRecording<F>>);
    this.releaseAfterMs = options.releaseAfterMs ?? RELEASE_AFTER_MS;
  }

  /** The cached frame nearest to `t` within the match window, or null. Never waits. */
  peek(t: number): F | null {
    // Decoding never goes past the end margin, so neither does the lookup: otherwise the
    // last instants would miss the frame just decoded for them and decode it again.
    t = Math.min(t, Math.max(0, this.site.duration - END_MARGIN));
    const key = frameKey(t);
    let best: CachedFrame<F> | undefined;
    for (const k of [key - 1, key, key + 1]) {
      const entry = this.frames.get(k);
      if (!entry) continue;
      if (!best || Math.abs(entry.timestamp - t) < Math.abs(best.timestamp - t)) best = entry;
    }
    if (!best || Math.abs(best.timestamp - t) > MATCH_WINDOW || isFrameClosed(best.frame)) {
      return null;
    }
    return this.handOut(best.frame);
  }

  /** The frame for `t`, decoding it when needed. */
  ensure(t: number): Promise<F> {
    const key = frameKey(t);
    const hit = this.peek(t);
    if (hit) return Promise.resolve(hit);
    const waiting = this.pending.get(key);
    if (waiting) return waiting;

    const previous = this.chain;
    const request = (async () => {
      await previous.catch(() => undefined);
      return this.decode(t);
    })();
    this.pending.set(key, request);
    this.chain = request;
    const settle = () => {
      if (this.pending.get(key) === request) this.pending.delete(key);
    };
    request.then(settle, settle);
    return request;
  }

  /** Starts decoding `t` unless it is cached or already asked for; failures are ignored. */
  prefetch(t: number): void {
    const key = frameKey(t);
    if (this.frames.has(key) || this.pending.has(key)) return;
    this.ensure(t).catch(() => undefined);
  }

  /** Closes every frame and the reader. Frames handed out become unusable. */
  dispose(): void {
    this.disposed = true;
    this.cancelReleaseTimer();
    const reader = this.reading;
    this.reading = null;
    void reader?.samples.return?.();
    for (const { frame } of this.frames.values()) closeFrame(frame);
    for (const frame of this.retired) closeFrame(frame);
    this.frames.clear();
    this.retired.clear();
    this.served = this.previous = null;
  }

  /** How many decoded frames are held (cached plus retired). */
  get heldFrames(): number {
    return this.frames.size + this.retired.size;
  }

  private handOut(frame: F): F {
    if (frame !== this.served) {
      this.previous = this.served;
      this.served = frame;
    }
    for (const old of this.retired) {
      if (old !== this.served && old !== this.previous) {
        closeFrame(old);
        this.retired.delete(old);
      }
    }
    return frame;
  }

  private store(key: number, frame: F, timestamp: number): void {
    this.frames.delete(key);
    this.frames.set(key, { frame, timestamp });
    while (this.frames.size > MAX_FRAMES) {
      const [oldestKey, oldest] = this.frames.entries().next().value as [number, CachedFrame<F>];
      this.frames.delete(oldestKey);
      if (oldest.frame === this.served || oldest.frame === this.previous) {
        this.retired.add(oldest.frame);
      } else {
        closeFrame(oldest.frame);
      }
    }
  }

  private liveAt(key: number): CachedFrame<F> | null {
    const entry = this.frames.get(key);
    return entry && !isFrameClosed(entry.frame) ? entry : null;
  }

  private open(): Promise<OpenedRecording<F>> {
    this.opening ??= this.openFn(this.site);
    return this.opening;
  }

  private async decode(t: number): Promise<F> {
    const again = this.peek(t);
    if (again) return again;
    if (this.disposed) throw new Error(noFrameMessage(t));

    const recording = await this.open();
    const g = Math.max(recording.firstTimestamp, Math.min(t, this.site.duration - END_MARGIN));

    let reader = this.reading;
    if (!reader || !(reader.cursor <= g && g <= reader.cursor + CONTINUE_WINDOW)) {
      const backwards = !reader || g < reader.cursor;
      await this.closeReader();
      const start = Math.max(
        recording.firstTimestamp,
        g - (backwards ? BACKWARD_LEAD : FORWARD_LEAD),
      );
      // The end is past the recorded length so the last frame is always included.
      reader = { samples: recording.samples(start, this.site.duration + 1), cursor: start };
      this.reading = reader;
    }

    let bestKey: number | null = null;
    let bestDistance = Infinity;
    try {
      for (;;) {
        const step = await reader.samples.next();
        if (step.done) {
          if (this.reading === reader) this.reading = null;
          break;
        }
        const sample = step.value;
        const c = sample.timestamp;
        reader.cursor = c;
        const key = frameKey(c);
        const distance = Math.abs(c - g);
        let candidate = false;
        if (this.liveAt(key)) {
          sample.close();
          candidate = true;
        } else if (distance <= KEEP_WINDOW) {
          const frame = sample.toFrame();
          sample.close();
          this.store(key, frame, c);
          candidate = true;
        } else {
          sample.close();
        }
        if (candidate && distance < bestDistance) {
          bestKey = key;
          bestDistance = distance;
        }
        if (c >= g - 0.5 / KEYS_PER_SECOND) break;
      }
    } catch (error) {
      if (this.reading === reader) await this.closeReader();
      throw error;
    }

    const best = bestKey === null ? null : this.liveAt(bestKey);
    if (!best) throw new Error(noFrameMessage(t));
    this.restartReleaseTimer();
    return this.handOut(best.frame);
  }

  private async closeReader(): Promise<void> {
    this.cancelReleaseTimer();
    const reader = this.reading;
    this.reading = null;
    if (reader) await reader.samples.return?.();
  }

  private cancelReleaseTimer(): void {
    if (this.releaseTimer !== null) clearTimeout(this.releaseTimer);
    this.releaseTimer = null;
  }

  private restartReleaseTimer(): void {
    this.cancelReleaseTimer();
    this.releaseTimer = setTimeout(() => {
      this.releaseTimer = null;
      // After whatever request is running, so a reader in use is never closed under it.
      this.chain = this.chain.catch(() => undefined).then(() => this.closeReader());
    }, this.releaseAfterMs);
  }
}

function noFrameMessage(t: number): string {
  return `Sem quadro no instante ${t.toFixed(2)}s`;
}

/** The instant of a recording shown at a `siteTime`: clamped to 0…1, then scaled. */
export function siteInstant(site: Pick<SiteMedia, "duration">, siteTime: number): number {
  const fraction = Number.isFinite(siteTime) ? Math.min(1, Math.max(0, siteTime)) : 0;
  return fraction * site.duration;
}

const caches = new WeakMap<SiteMedia, SiteFrameCache>();

/** The one cache of a site record; it lives as long as the record is referenced. */
export function siteFrameCacheFor(site: SiteMedia): SiteFrameCache {
  let cache = caches.get(site);
  if (!cache) {
    cache = new SiteFrameCache(site);
    caches.set(site, cache);
  }
  return cache;
}
