/**
 * Draws the key lanes' segment lines and diamonds on one canvas that covers the visible part of
 * the lanes. Thousands of keys cost one pass over what is in view instead of a DOM node each; the
 * hovered diamond and the easing buttons stay DOM elements (titles, cursors, focus), drawn over it.
 */
import { sameFrame } from "../../model/animation";
import { lowerBound, ROW_HEIGHT, SEGMENT_INSET, timeX, xTime } from "./model/geometry";
import { laneTimes, MARK_CENTRE } from "./model/hits";
import type { LayoutLine as Line } from "./model/rows";

/** The theme colours the lanes use, resolved from the custom properties of the page. */
export interface LaneColours {
  line: string;
  lineLit: string;
  border: string;
  accent: string;
  fill: string;
  background: string;
}

const COLOUR_TOKENS: Record<keyof LaneColours, string> = {
  line: "--ink-faint",
  lineLit: "--accent",
  border: "--ink-dim",
  accent: "--accent",
  fill: "--ink-dim",
  background: "--canvas",
};

let resolved: LaneColours | null = null;

/**
 * Resolves the tokens once through a probe element's computed colour, so the canvas gets plain
 * colours even where a token is itself a mix of others. The theme does not change at run time.
 */
export function laneColours(host: HTMLElement): LaneColours {
  if (resolved) return resolved;
  const probe = document.createElement("span");
  probe.style.display = "none";
  host.appendChild(probe);
  const out = {} as LaneColours;
  for (const [name, token] of Object.entries(COLOUR_TOKENS)) {
    probe.style.color = `var(${token})`;
    out[name as keyof LaneColours] = getComputedStyle(probe).color;
  }
  probe.remove();
  resolved = out;
  return out;
}

export interface LanePaint {
  lines: readonly Line[];
  pps: number;
  fps: number;
  playhead: number;
  /** Whether a line's lane is accented (active, or holding selected keys). */
  lit: readonly boolean[];
  /** Times (4 decimals) of the selected keys of a line, by line index. */
  selected: ReadonlyMap<number, ReadonlySet<string>>;
}

/** The part of the lanes in view, in lane content coordinates. */
export interface LaneView {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Key lanes fully or partly in view. */
export function visibleLines(view: LaneView, count: number): [number, number] {
  const first = Math.max(0, Math.floor(view.top / ROW_HEIGHT));
  const last = Math.min(count, Math.ceil((view.top + view.height) / ROW_HEIGHT));
  return [first, last];
}

/** Index range of the keys that can show between x `from` and `to` (a diamond's width around). */
function keysInView(times: readonly number[], pps: number, from: number, to: number) {
  const first = Math.max(0, lowerBound(times, xTime(from - SEGMENT_INSET, pps)) - 1);
  const last = Math.min(times.length, lowerBound(times, xTime(to + SEGMENT_INSET, pps)) + 1);
  return [first, last] as const;
}

/** The keys in the playhead's frame on every line in view, as text to compare between frames. */
export function nowSignature(paint: LanePaint, view: LaneView): string {
  const [first, last] = visibleLines(view, paint.lines.length);
  let out = "";
  for (let i = first; i < last; i++) {
    const times = laneTimes(paint.lines[i]);
    if (!times) continue;
    const [from, to] = nowKeys(times, paint.playhead, paint.fps);
    if (from < to) out += `${i}:${from}-${to} `;
  }
  return out;
}

/** Keys within half a frame of the playhead: indices [from, to). */
function nowKeys(times: readonly number[], playhead: number, fps: number): [number, number] {
  const from = lowerBound(times, playhead - 0.5 / Math.max(1, fps));
  let to = from;
  while (to < times.length && sameFrame(times[to], playhead, fps)) to++;
  return [from, to];
}

const GROUP_SQUARE = 8;
const PATH_SQUARE = 7;

/** Diamond paint: [filled, accented] → fill and border colours. */
const STYLES = [
  [false, false],
  [true, false],
  [false, true],
  [true, true],
] as const;

/**
 * Draws every line in view. The canvas is sized to the view in device pixels; x and y of the
 * lanes are shifted by the view's corner. Returns the number of diamonds drawn.
 */
export function drawLanes(
  canvas: HTMLCanvasElement,
  colours: LaneColours,
  paint: LanePaint,
  view: LaneView,
): number {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(0, Math.round(view.width * ratio));
  const height = Math.max(0, Math.round(view.height * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const ctx = canvas.getContext("2d");
  if (!ctx) return 0;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, width, height);
  ctx.setTransform(ratio, 0, 0, ratio, -view.left * ratio, -view.top * ratio);

  const { lines, pps, fps, playhead } = paint;
  const [first, last] = visibleLines(view, lines.length);
  const plain = new Path2D();
  const lit = new Path2D();
  // One path per diamond style, filled and then outlined.
  const diamonds = STYLES.map(() => new Path2D());
  let count = 0;
  for (let i = first; i < last; i++) {
    const line = lines[i];
    const times = laneTimes(line);
    if (!times || times.length === 0) continue;
    const [from, to] = keysInView(times, pps, view.left, view.left + view.width);
    const centre = i * ROW_HEIGHT + MARK_CENTRE;
    const segments = paint.lit[i] ? lit : plain;
    for (let k = from; k < to - 1; k++) {
      const x1 = timeX(times[k], pps) + SEGMENT_INSET;
      const x2 = timeX(times[k + 1], pps) - SEGMENT_INSET;
      if (x2 > x1) segments.rect(x1, centre - 0.25, x2 - x1, 0.5);
    }
    // An 8 px square (7 px on path lanes) turned by 45°; the 1.5 px border lies inside its edge,
    // so the outline runs 0.75 px in.
    const side = line.kind === "path" ? PATH_SQUARE : GROUP_SQUARE;
    const r = (side - 1.5) / Math.SQRT2;
    const selected = paint.selected.get(i);
    const [nowFrom, nowTo] = nowKeys(times, playhead, fps);
    for (let k = from; k < to; k++) {
      const isSelected = selected?.has(times[k].toFixed(4)) ?? false;
      const filled = isSelected || (k >= nowFrom && k < nowTo);
      const accented = isSelected || paint.lit[i];
      const path = diamonds[(filled ? 1 : 0) + (accented ? 2 : 0)];
      const x = timeX(times[k], pps);
      path.moveTo(x, centre - r);
      path.lineTo(x + r, centre);
      path.lineTo(x, centre + r);
      path.lineTo(x - r, centre);
      path.closePath();
      count++;
    }
  }
  ctx.fillStyle = colours.line;
  ctx.fill(plain);
  ctx.fillStyle = colours.lineLit;
  ctx.fill(lit);
  ctx.lineWidth = 1.5;
  ctx.lineJoin = "round";
  STYLES.forEach(([filled, accented], s) => {
    ctx.fillStyle = filled ? (accented ? colours.accent : colours.fill) : colours.background;
    ctx.strokeStyle = accented ? colours.accent : colours.border;
    ctx.fill(diamonds[s]);
    ctx.stroke(diamonds[s]);
  });
  return count;
}
