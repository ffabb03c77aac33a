/**
 * The number field's drag maths: how far a pixel moves the value, and the stretch and tick
 * feedback drawn while the pointer is over or dragging the field.
 */
import { clampValue } from "./numberText";

export interface ScrubRange {
  min?: number;
  max?: number;
  step: number;
}

/** Pixels the pointer travels before a press becomes a drag. */
export const SCRUB_THRESHOLD = 3;
/** Holding Shift makes every pixel worth a tenth. */
export const FINE_FACTOR = 0.1;
/** The field grows by at most this fraction of its width. */
export const STRETCH_MAX = 0.04;
/** Pixels of overshoot (or of speed stretch) that reach the full stretch. */
export const STRETCH_MAX_PX = 90;
/** Speed stretch below this many pixels is not shown. */
export const SPEED_STRETCH_MIN_PX = 5;
export const HOVER_TICK_SPACING = 8;
export const DRAG_TICK_SPACING = 7;
export const DRAG_TICK_WIDTH = 36;

export function isBounded(range: ScrubRange): range is ScrubRange & { min: number; max: number } {
  return range.min !== undefined && range.max !== undefined;
}

/**
 * Value per pixel of horizontal drag: a bounded field spans its whole range across its own
 * width, whatever that width is; an unbounded one moves by `step` per pixel.
 */
export function unitsPerPixel(range: ScrubRange, width: number, fine: boolean): number {
  const base = isBounded(range) && width > 0 ? (range.max - range.min) / width : range.step;
  return fine ? base * FINE_FACTOR : base;
}

/** The unclamped value `dx` pixels from the press, and the value the field takes. */
export function scrubValue(
  range: ScrubRange,
  pressValue: number,
  dx: number,
  units: number,
): { raw: number; value: number } {
  const raw = pressValue + dx * units;
  return { raw, value: clampValue(raw, range.min, range.max) };
}

/**
 * A horizontal stretch of the field: `scale` along x, pinned at `anchor` (the side that stays
 * where it is).
 */
export interface Stretch {
  scale: number;
  anchor: "left" | "right";
}

export const NO_STRETCH: Stretch = { scale: 1, anchor: "left" };

function stretchOf(px: number, anchor: Stretch["anchor"]): Stretch {
  return {
    scale: 1 + (STRETCH_MAX * Math.min(Math.max(px, 0), STRETCH_MAX_PX)) / STRETCH_MAX_PX,
    anchor,
  };
}

/**
 * A bounded field dragged past a bound grows towards the drag, pinned at the opposite side, by
 * as many pixels as the pointer went past the bound (up to the cap).
 */
export function overshootStretch(range: ScrubRange, raw: number, units: number): Stretch {
  if (!isBounded(range) || units <= 0) return NO_STRETCH;
  if (raw > range.max) return stretchOf((raw - range.max) / units, "left");
  if (raw < range.min) return stretchOf((range.min - raw) / units, "right");
  return NO_STRETCH;
}

/** Drag speed in pixels per move, smoothed so single jumpy events do not show. */
export function smoothSpeed(previous: number, step: number): number {
  return 0.8 * previous + 0.2 * step;
}

/** An unbounded field grows with its drag speed, pinned at the side the pointer moves away from. */
export function speedStretch(speed: number): Stretch {
  const px = Math.min(Math.abs(speed) * 6, STRETCH_MAX_PX);
  if (px <= SPEED_STRETCH_MIN_PX) return NO_STRETCH;
  return stretchOf(px, speed > 0 ? "left" : "right");
}

/** Positions of the hover ticks across a field, and which one lies nearest the pointer. */
export function hoverTicks(width: number, pointerX: number): { xs: number[]; nearest: number } {
  const xs: number[] = [];
  for (let x = HOVER_TICK_SPACING; x < width; x += HOVER_TICK_SPACING) xs.push(x);
  let nearest = -1;
  let best = Infinity;
  xs.forEach((x, i) => {
    const d = Math.abs(x - pointerX);
    if (d < best) {
      best = d;
      nearest = i;
    }
  });
  return { xs, nearest };
}

/**
 * The ruler shown while an unbounded field is dragged: ticks every few pixels that slide with
 * the drag (`offset`), each as strong as a Gaussian of its distance from the pointer.
 */
export function dragTicks(
  width: number,
  pointerX: number,
  offset: number,
): Array<{ x: number; strength: number }> {
  const phase = ((offset % DRAG_TICK_SPACING) + DRAG_TICK_SPACING) % DRAG_TICK_SPACING;
  const ticks: Array<{ x: number; strength: number }> = [];
  for (let x = phase; x < width; x += DRAG_TICK_SPACING) {
    const d = (x - pointerX) / DRAG_TICK_WIDTH;
    ticks.push({ x, strength: Math.exp(-d * d) });
  }
  return ticks;
}
