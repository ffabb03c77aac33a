/**
 * Geometry of the timeline panel: where a time lands in the lanes and the ruler, the ruler's tick
 * step, the range bar of a target, the segment lines and easing buttons between keys, the frame
 * grid drags snap to, and the zoom that fits the duration. Pixels unless stated.
 */

export const LABEL_WIDTH = 292;
export const BASE_PPS = 450;
export const ROW_HEIGHT = 28;
export const LEFT_PAD = 26;
export const RIGHT_PAD = 60;
export const HEADER_HEIGHT = 36;
export const GROUP_DIAMOND = 12;
export const PATH_DIAMOND = 10;
export const SEGMENT_INSET = 10;
export const EASING_BUTTON = 14;
/** Segments shorter than this (key to key) carry no easing button. */
export const EASING_BUTTON_MIN_SEGMENT = 28;
export const RANGE_BAR_HEIGHT = 18;
export const RANGE_BAR_MIN_WIDTH = 18;
export const RANGE_HANDLE = 7;
export const MARQUEE_DEAD_ZONE = 3;
export const RULER_MARK = 6;
/** Keys closer than this in seconds are the same key. */
export const TIME_EPSILON = 0.0001;

/** Pixels per second at a zoom factor. */
export function pixelsPerSecond(zoom: number): number {
  return BASE_PPS * zoom;
}

/** x of a time inside the lanes and the ruler. */
export function timeX(t: number, pps: number): number {
  return t * pps + LEFT_PAD;
}

/** The time under an x measured from the left edge of the lane content. */
export function xTime(x: number, pps: number): number {
  return (x - LEFT_PAD) / pps;
}

/** Scrollable width of the lanes: the whole duration plus the pads. */
export function laneWidth(duration: number, pps: number): number {
  return duration * pps + LEFT_PAD + RIGHT_PAD;
}

/** Width of the ruler (and of the lane content): never narrower than what is visible. */
export function rulerWidth(duration: number, pps: number, lanesAreaWidth: number): number {
  return Math.max(laneWidth(duration, pps), lanesAreaWidth - LABEL_WIDTH);
}

const RULER_STEPS = [0.05, 0.1, 0.25, 0.5, 1, 2, 5];
/** Wider steps, used only where the usual step would make more ticks than the ruler holds. */
const LONG_RULER_STEPS = [10, 30, 60, 300, 600, 1800, 3600];
const RULER_MIN_STEP_PX = 70;
/** A long project zoomed in would otherwise draw tens of thousands of ticks, all but a few unseen. */
export const MAX_RULER_TICKS = 2000;

/**
 * Seconds between ruler ticks: the first step at least 70 px long, else 5 s; widened as far as
 * needed to keep a ruler spanning `span` seconds within `MAX_RULER_TICKS` ticks.
 */
export function rulerStep(pps: number, span = 0): number {
  const step = RULER_STEPS.find((s) => s * pps >= RULER_MIN_STEP_PX) ?? 5;
  if (!(span / step > MAX_RULER_TICKS)) return step;
  return (
    [...RULER_STEPS, ...LONG_RULER_STEPS].find((s) => s >= step && span / s <= MAX_RULER_TICKS) ??
    span / MAX_RULER_TICKS
  );
}

export interface Tick {
  x: number;
  /** Whole milliseconds, no unit. */
  label: string;
}

/** Ticks from 0 to the duration or the end of the ruler, whichever is later. */
export function rulerTicks(duration: number, pps: number, width: number): Tick[] {
  const end = Math.max(duration, (width - LEFT_PAD) / pps);
  const step = rulerStep(pps, end);
  const ticks: Tick[] = [];
  for (let i = 0; i * step <= end + 0.000001; i++) {
    const t = i * step;
    ticks.push({ x: Math.round(timeX(t, pps)), label: String(Math.round(t * 1000)) });
  }
  return ticks;
}

export interface Span {
  left: number;
  width: number;
}

/** The range bar of a target with keys from `start` to `end`: 1 px inside both, at least 18 px. */
export function rangeBar(start: number, end: number, pps: number): Span {
  const left = timeX(start, pps) + 1;
  const right = timeX(end, pps) - 1;
  return { left, width: Math.max(RANGE_BAR_MIN_WIDTH, right - left) };
}

export type RangeGrip = "start" | "end" | "move";

/** What a press at `x` (lane content coordinates) on a range bar grabs. */
export function rangeGrip(bar: Span, x: number): RangeGrip {
  if (x - bar.left <= RANGE_HANDLE) return "start";
  if (bar.left + bar.width - x <= RANGE_HANDLE) return "end";
  return "move";
}

export interface Segment {
  /** Index of the segment's first key. */
  index: number;
  t: number;
  /** The line, inset from both keys. */
  x1: number;
  x2: number;
  /** Whether the segment is long enough for an easing button (centred on the line). */
  button: boolean;
}

/** Segments between consecutive key times; those with no room for a line are left out. */
export function segments(times: readonly number[], pps: number, from = 0, to = times.length - 1) {
  const out: Segment[] = [];
  for (let i = Math.max(0, from); i < Math.min(to, times.length - 1); i++) {
    const a = timeX(times[i], pps);
    const b = timeX(times[i + 1], pps);
    const x1 = a + SEGMENT_INSET;
    const x2 = b - SEGMENT_INSET;
    if (x2 - x1 <= 0) continue;
    out.push({ index: i, t: times[i], x1, x2, button: b - a >= EASING_BUTTON_MIN_SEGMENT });
  }
  return out;
}

/** The nearest whole number of frames, as seconds (halves round away from zero both ways). */
export function snapToFrames(seconds: number, fps: number): number {
  const rate = Math.max(1, fps);
  return (Math.sign(seconds) * Math.round(Math.abs(seconds) * rate)) / rate;
}

/** The zoom that shows the whole duration in `lanesAreaWidth`, before the store clamps it. */
export function fitZoom(lanesAreaWidth: number, duration: number): number | null {
  const visible = lanesAreaWidth - LABEL_WIDTH;
  if (visible <= 0 || duration <= 0) return null;
  return (visible - LEFT_PAD - 20) / duration / BASE_PPS;
}

/** First index whose time is at least `t` (times sorted). */
export function lowerBound(times: readonly number[], t: number): number {
  let lo = 0;
  let hi = times.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (times[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
