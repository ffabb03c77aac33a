/** Marquee selection: which diamonds a dragged rectangle over the lanes takes in. */
import type { KeyframeRef } from "../../../model/animation";
import { lowerBound, MARQUEE_DEAD_ZONE, ROW_HEIGHT, timeX, xTime } from "./geometry";
import type { LayoutLine as Line } from "./rows";

/** Two corners in lane content coordinates (x from the lanes' left edge, y from the first line). */
export interface Marquee {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** Smaller than the dead zone in both directions: a click, not a marquee. */
export function isClick(m: Marquee): boolean {
  return Math.abs(m.x1 - m.x0) < MARQUEE_DEAD_ZONE && Math.abs(m.y1 - m.y0) < MARQUEE_DEAD_ZONE;
}

/**
 * Every diamond whose x lies within the marquee's span and whose lane overlaps it vertically.
 * Group lanes give references to the whole group, path lanes to their one path.
 */
export function marqueeHits(lines: readonly Line[], m: Marquee, pps: number): KeyframeRef[] {
  const left = Math.min(m.x0, m.x1);
  const right = Math.max(m.x0, m.x1);
  const top = Math.min(m.y0, m.y1);
  const bottom = Math.max(m.y0, m.y1);
  const hits: KeyframeRef[] = [];
  const first = Math.max(0, Math.floor(top / ROW_HEIGHT));
  const last = Math.min(lines.length - 1, Math.floor(bottom / ROW_HEIGHT));
  for (let i = first; i <= last; i++) {
    const line = lines[i];
    if (line.kind !== "group" && line.kind !== "path") continue;
    const times = line.kind === "group" ? line.group.times : line.path.times;
    // A little slack around the span for rounding; the exact test follows.
    for (let k = lowerBound(times, xTime(left, pps) - 1e-9); k < times.length; k++) {
      const x = timeX(times[k], pps);
      if (x > right) break;
      if (x < left) continue;
      const ref: KeyframeRef = {
        targetId: line.group.targetId,
        groupId: line.group.group.id,
        t: times[k],
      };
      if (line.kind === "path") ref.path = line.path.path;
      hits.push(ref);
    }
  }
  return hits;
}
