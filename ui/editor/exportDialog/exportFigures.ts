/**
 * The figures the export dialog shows, as plain functions: the size estimate, and the
 * elapsed and remaining time of a run worked out from its progress events.
 */
import { decimalSeparatorFor } from "../../model/i18n";

const MB = 1024 * 1024;

function decimal(n: number, digits: number, locale: string): string {
  return n.toFixed(digits).replace(".", decimalSeparatorFor(locale));
}

/** "4,2 MB", "37 MB", "1,3 GB": one decimal below 10 MB, whole megabytes up to a gigabyte. */
export function formatEstimate(bytes: number, locale: string): string {
  const m = bytes / MB;
  if (m >= 1024) return `${decimal(m / 1024, 1, locale)} GB`;
  if (m >= 10) return `${Math.round(m)} MB`;
  return `${decimal(m, 1, locale)} MB`;
}

/** One progress event as the dialog saw it: when (ms, any clock) and how many frames were done. */
export interface ProgressSample {
  at: number;
  frame: number;
}

/** The rate is a moving average over this much of the recent past. */
export const RATE_WINDOW_MS = 4000;
/** No estimate during the first frames' time: the rate has not settled yet. */
export const ESTIMATE_DELAY_MS = 2000;

/**
 * Milliseconds still to go, or null while there is no honest figure yet. Only samples with
 * frames done count, so the set-up before the first frame (save dialog, renderer, encoder)
 * does not drag the rate down; the estimate stays hidden for the first two seconds after the
 * first frame. `now` lets the figure count down between events.
 */
export function remainingMs(
  samples: readonly ProgressSample[],
  total: number,
  now: number,
): number | null {
  const frames = samples.filter((s) => s.frame > 0);
  if (frames.length < 2 || total <= 0) return null;
  const first = frames[0];
  const last = frames[frames.length - 1];
  if (now - first.at < ESTIMATE_DELAY_MS) return null;
  // The newest sample at or before the window's start anchors the average, so the window
  // always spans its full length once the run is that old.
  const windowStart = last.at - RATE_WINDOW_MS;
  let anchor = first;
  for (const s of frames) if (s.at <= windowStart) anchor = s;
  const span = last.at - anchor.at;
  const done = last.frame - anchor.frame;
  if (span <= 0 || done <= 0) return null;
  const left = ((total - last.frame) * span) / done - (now - last.at);
  return Math.max(0, left);
}

/** Drops samples too old to matter, keeping the first frame's (it starts the delay). */
export function pruneSamples(samples: ProgressSample[], now: number): ProgressSample[] {
  const firstFrame = samples.find((s) => s.frame > 0);
  const keepFrom = now - RATE_WINDOW_MS * 2;
  return samples.filter((s) => s === firstFrame || s.at >= keepFrom);
}

/** A running clock: "0:07", "12:30", "1:02:03". */
export function formatClock(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

/** A span to go, rounded up to what is worth reading: "8 s", "2 min 10 s", "14 min", "1 h 5 min". */
export function formatSpan(ms: number): string {
  const total = Math.max(1, Math.ceil(ms / 1000));
  if (total < 60) return `${total} s`;
  if (total < 600) {
    // Below ten minutes, to the next ten seconds.
    const tens = Math.ceil(total / 10) * 10;
    const m = Math.floor(tens / 60);
    const s = tens % 60;
    return s ? `${m} min ${s} s` : `${m} min`;
  }
  const minutes = Math.ceil(total / 60);
  if (minutes < 60) return `${minutes} min`;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return m ? `${h} h ${m} min` : `${h} h`;
}
