/**
 * What lies under a point of the key lanes: the lanes draw their diamonds, segment lines and
 * easing buttons on a canvas, so presses, hovering, titles and cursors are found from geometry.
 * The boxes are those the marks are drawn in; where they overlap a diamond wins over an easing
 * button, which wins over its segment, and of two overlapping diamonds the later one wins.
 */
import {
  EASING_BUTTON,
  EASING_BUTTON_MIN_SEGMENT,
  GROUP_DIAMOND,
  lowerBound,
  PATH_DIAMOND,
  ROW_HEIGHT,
  SEGMENT_INSET,
  timeX,
  xTime,
} from "./geometry";
import type { LayoutLine as Line } from "./rows";

/** Vertical extent of a lane's marks inside its 28 px line. */
export const SEGMENT_TOP = 8;
export const SEGMENT_HEIGHT = 12;
export const EASE_TOP = SEGMENT_TOP - 1;
/** Centre line of the diamonds and segment lines. */
export const MARK_CENTRE = SEGMENT_TOP + GROUP_DIAMOND / 2;

export type LaneHitKind = "diamond" | "ease" | "segment";

export interface LaneHit {
  kind: LaneHitKind;
  /** Index of the line in the flattened rows. */
  line: number;
  /** The diamond's key index, or the index of the segment's first key. */
  index: number;
}

/** A key lane's times, or null for target and section lines (nothing drawn on canvas there). */
export function laneTimes(line: Line): readonly number[] | null {
  if (line.kind === "group") return line.group.times;
  if (line.kind === "path") return line.path.times;
  return null;
}

export function diamondSize(line: Line): number {
  return line.kind === "path" ? PATH_DIAMOND : GROUP_DIAMOND;
}

/** Left edge of the easing button of the segment from `a` to `b` (lane x of both keys). */
export function easeLeft(a: number, b: number): number {
  return (a + SEGMENT_INSET + b - SEGMENT_INSET - EASING_BUTTON) / 2;
}

/** The mark under (x, y) in lane content coordinates, or null for empty lane space. */
export function laneHit(lines: readonly Line[], pps: number, x: number, y: number): LaneHit | null {
  const lineIndex = Math.floor(y / ROW_HEIGHT);
  const line = lines[lineIndex];
  if (!line) return null;
  const times = laneTimes(line);
  if (!times || times.length === 0) return null;
  const dy = y - lineIndex * ROW_HEIGHT;

  const size = diamondSize(line);
  const half = size / 2;
  const top = MARK_CENTRE - half;
  if (dy >= top && dy < top + size) {
    // From the first key whose box might start right of x, back while the boxes still reach it.
    let i = Math.min(times.length - 1, lowerBound(times, xTime(x + half, pps)));
    for (; i >= 0; i--) {
      const left = timeX(times[i], pps) - half;
      if (left + size <= x) break;
      if (x >= left && x < left + size) return { kind: "diamond", line: lineIndex, index: i };
    }
  }

  // The segment whose keys enclose x (segments never overlap).
  const after = lowerBound(times, xTime(x, pps));
  const index = after - 1;
  if (index < 0 || after >= times.length) return null;
  const a = timeX(times[index], pps);
  const b = timeX(times[after], pps);
  if (line.kind === "group" && b - a >= EASING_BUTTON_MIN_SEGMENT) {
    const left = easeLeft(a, b);
    if (x >= left && x < left + EASING_BUTTON && dy >= EASE_TOP && dy < EASE_TOP + EASING_BUTTON) {
      return { kind: "ease", line: lineIndex, index };
    }
  }
  const x1 = a + SEGMENT_INSET;
  const x2 = b - SEGMENT_INSET;
  if (x2 > x1 && x >= x1 && x < x2 && dy >= SEGMENT_TOP && dy < SEGMENT_TOP + SEGMENT_HEIGHT) {
    return { kind: "segment", line: lineIndex, index };
  }
  return null;
}

export function sameHit(a: LaneHit | null, b: LaneHit | null): boolean {
  if (!a || !b) return a === b;
  return a.kind === b.kind && a.line === b.line && a.index === b.index;
}
