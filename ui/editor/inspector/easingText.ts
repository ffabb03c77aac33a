/**
 * The easing editor's numbers: the curve's four control values as text, and the curve drawing's
 * coordinates (a 276-unit square whose unit square is 208 units wide, 34-unit margins, y up).
 */
import type { BezierPoints } from "../../model/animationTypes";

export const CURVE_VIEW = 276;
export const CURVE_UNIT = 208;
export const CURVE_MARGIN = 34;

const round3 = (v: number) => Math.round(v * 1000) / 1000;

/** "0.25, 0.1, 0.25, 1": each value rounded to 3 decimals. */
export function formatBezierText(points: readonly number[]): string {
  return points.map((v) => String(round3(v) || 0)).join(", ");
}

/**
 * Four finite numbers separated by commas and/or spaces, both x values within 0 … 1; anything
 * else is refused (null) and the editor shows the curve's text again.
 */
export function parseBezierText(text: string): BezierPoints | null {
  const parts = text.split(/[\s,]+/).filter((p) => p !== "");
  if (parts.length !== 4) return null;
  const values = parts.map(Number);
  if (!values.every(Number.isFinite)) return null;
  const [x1, y1, x2, y2] = values;
  if (x1 < 0 || x1 > 1 || x2 < 0 || x2 > 1) return null;
  return [x1, y1, x2, y2];
}

/** A point of the unit square in drawing units. */
export function toDrawing(x: number, y: number): { x: number; y: number } {
  return { x: CURVE_MARGIN + x * CURVE_UNIT, y: CURVE_MARGIN + (1 - y) * CURVE_UNIT };
}

/**
 * A pointer in drawing units back to a handle position: x within 0 … 1, y within −1 … 2, both
 * rounded to 3 decimals.
 */
export function handleAt(drawX: number, drawY: number): { x: number; y: number } {
  const x = (drawX - CURVE_MARGIN) / CURVE_UNIT;
  const y = 1 - (drawY - CURVE_MARGIN) / CURVE_UNIT;
  return {
    x: round3(Math.min(1, Math.max(0, x))),
    y: round3(Math.min(2, Math.max(-1, y))),
  };
}
