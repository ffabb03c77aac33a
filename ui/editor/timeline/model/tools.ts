/**
 * The lanes' press tools: what a press on the lanes does, decided from what lies under the
 * pointer, and what each kind of drag does as the pointer moves.
 *
 * - a diamond: selects its key (Ctrl or Shift adds or removes it) and moves the selected keys by
 *   whole frames; released without moving, it moves the playhead to the key instead;
 * - a range bar's middle: shifts the row's animation in time;
 * - a range bar's end: stretches the row's animation from the other end;
 * - empty space: a marquee that selects the keys it covers; a click clears the selection.
 *
 * An easing button toggles the segment's easing target and a segment line activates its lane;
 * neither starts a drag. Points are in lane coordinates: x from the lanes' left edge, y from the
 * first line's top.
 */
import { refKey, type KeyframeRef } from "../../../model/animation";
import type { EditorStore } from "../../../model/editorStore";
import { beginGesture } from "../../../model/edits";
import { createTool, type DragSteps, type Tool } from "../../../input/tool";
import { rangeBar, rangeGrip, ROW_HEIGHT, snapToFrames, TIME_EPSILON, xTime } from "./geometry";
import { laneHit } from "./hits";
import { isClick, marqueeHits, type Marquee } from "./marquee";
import type { LayoutLine } from "./rows";
import type { LaneRef } from "./view";

export interface LanePress {
  x: number;
  y: number;
  /** Ctrl or Shift held: the press adds to the selection. */
  modifier: boolean;
  /** The press landed on a row's range bar. */
  onRangeBar: boolean;
}

export interface LanePointer {
  x: number;
  y: number;
  /** Pixels travelled sideways since the press. */
  dx: number;
}

export type DragCursor = "resize" | "grab";

/** What the tools read and change beyond the editor's store. */
export interface LaneToolContext {
  store: EditorStore;
  /** The lines as drawn now and their scale (they may change during a drag). */
  layout(): { lines: readonly LayoutLine[]; pps: number; fps: number };
  /** Makes a row or lane the active one (null: none), as a press on it does. */
  activate(lane: LaneRef | null, keepKeyframes?: boolean): void;
  showMarquee(rect: Marquee | null): void;
  setCursor(kind: DragCursor | null): void;
}

export function laneOf(line: LayoutLine): LaneRef {
  switch (line.kind) {
    case "group":
      return { rowId: line.row.id, groupId: line.group.group.id, targetId: line.group.targetId };
    case "path":
      return {
        rowId: line.row.id,
        groupId: line.group.group.id,
        targetId: line.group.targetId,
        path: line.path.path,
      };
    default:
      return { rowId: line.row.id };
  }
}

/** Makes the segment after key `index` the easing target, or drops it when it already is. */
export function toggleEasing(ctx: LaneToolContext, line: LayoutLine, index: number): void {
  if (line.kind !== "group") return;
  const t = line.group.times[index];
  // Read before activating: selecting the object drops the easing target.
  const current = ctx.store.getState().easingTarget;
  ctx.activate(laneOf(line));
  const same =
    current?.targetId === line.group.targetId &&
    current.groupId === line.group.group.id &&
    Math.abs(current.t - t) <= TIME_EPSILON;
  ctx.store
    .getState()
    .setEasingTarget(
      same ? null : { targetId: line.group.targetId, groupId: line.group.group.id, t },
    );
}

export function createLaneTool(ctx: LaneToolContext): Tool<LanePress, LanePointer> {
  return createTool<LanePress, LanePointer>((press) => {
    const steps = pressSteps(ctx, press);
    if (!steps) return null;
    // Whatever the drag, its cursor goes with it.
    const done = () => ctx.setCursor(null);
    return {
      ...steps,
      end: () => (steps.end?.(), done()),
      click: () => (steps.click?.(), done()),
      abandon: () => (steps.abandon?.(), done()),
    };
  });
}

function pressSteps(ctx: LaneToolContext, press: LanePress): DragSteps<LanePointer> | null {
  const { lines, pps, fps } = ctx.layout();
  const line = press.y >= 0 ? lines[Math.floor(press.y / ROW_HEIGHT)] : undefined;

  if (line?.kind === "target" && line.row.range && press.onRangeBar) {
    ctx.activate(laneOf(line));
    const bar = rangeBar(line.row.range.start, line.row.range.end, pps);
    const grip = rangeGrip(bar, press.x);
    return grip === "move"
      ? shiftRange(ctx, line.row.targets, pps, fps)
      : stretchRange(ctx, line.row.targets, grip, pps, fps);
  }
  const hit = line ? laneHit(lines, pps, press.x, press.y) : null;
  if (hit && line && (line.kind === "group" || line.kind === "path")) {
    const lane = laneOf(line);
    if (hit.kind === "diamond") {
      const times = line.kind === "group" ? line.group.times : line.path.times;
      const ref: KeyframeRef = {
        targetId: line.group.targetId,
        groupId: line.group.group.id,
        t: times[hit.index],
      };
      if (line.kind === "path") ref.path = line.path.path;
      return moveKeys(ctx, lane, ref, press.modifier, pps, fps);
    }
    if (hit.kind === "ease") toggleEasing(ctx, line, hit.index);
    // A segment line: its lane becomes active.
    else ctx.activate(lane);
    return null;
  }
  return marquee(ctx, press, line === undefined);
}

function moveKeys(
  ctx: LaneToolContext,
  lane: LaneRef,
  ref: KeyframeRef,
  modifier: boolean,
  pps: number,
  fps: number,
): DragSteps<LanePointer> {
  const { store } = ctx;
  ctx.activate(lane, true);
  const state = store.getState();
  if (modifier) state.toggleSelection(ref);
  else if (!state.selection.some((r) => refKey(r) === refKey(ref))) state.setSelection([ref]);
  // The press itself is the step: releasing without moving still leaves one (it moved the playhead).
  const gesture = beginGesture(store, "mover keyframes", { atPress: true, keepUnchanged: true });
  ctx.setCursor("resize");
  let applied = 0;
  let moved = false;
  const end = () => {
    gesture.end();
    if (!moved) store.getState().setPlayhead(ref.t);
  };
  return {
    move: ({ dx }) => {
      const offset = snapToFrames(dx / pps, fps);
      if (offset === applied) return;
      const before = store.getState().project;
      gesture.apply((s) => s.moveSelection(offset - applied));
      applied = offset;
      moved ||= store.getState().project !== before;
    },
    end,
    click: end,
    abandon: end,
  };
}

function shiftRange(
  ctx: LaneToolContext,
  targets: readonly string[],
  pps: number,
  fps: number,
): DragSteps<LanePointer> {
  const gesture = beginGesture(ctx.store, "mover animação");
  ctx.setCursor("grab");
  let applied = 0;
  const end = () => gesture.end();
  return {
    move: ({ dx }) => {
      const offset = snapToFrames(dx / pps, fps);
      if (offset === applied) return;
      const by = offset - applied;
      gesture.apply((s) => targets.forEach((target) => s.shiftTarget(target, by)));
      applied = offset;
    },
    end,
    click: end,
    abandon: end,
  };
}

function stretchRange(
  ctx: LaneToolContext,
  targets: readonly string[],
  edge: "start" | "end",
  pps: number,
  fps: number,
): DragSteps<LanePointer> {
  const gesture = beginGesture(ctx.store, "redimensionar animação");
  ctx.setCursor("resize");
  const end = () => gesture.end();
  return {
    move: ({ x }) => {
      const time = Math.max(0, snapToFrames(xTime(x, pps), fps));
      gesture.apply((s) => targets.forEach((target) => s.scaleTarget(target, edge, time)));
    },
    end,
    click: end,
    abandon: end,
  };
}

function marquee(
  ctx: LaneToolContext,
  start: LanePress,
  belowLanes: boolean,
): DragSteps<LanePointer> {
  const { store } = ctx;
  if (!start.modifier && store.getState().selection.length > 0) store.getState().setSelection([]);
  // Below every lane: no lane keeps the focus and no object stays selected.
  if (belowLanes) ctx.activate(null, true);
  let last = "";
  let rect: Marquee = { x0: start.x, y0: start.y, x1: start.x, y1: start.y };
  ctx.showMarquee(rect);
  const end = () => {
    if (isClick(rect) && store.getState().selection.length > 0) store.getState().setSelection([]);
    ctx.showMarquee(null);
  };
  return {
    move: ({ x, y }) => {
      rect = { ...rect, x1: x, y1: y };
      ctx.showMarquee(rect);
      if (isClick(rect)) return;
      const { lines, pps } = ctx.layout();
      const hits = marqueeHits(lines, rect, pps);
      const key = hits.map(refKey).join(",");
      if (key !== last) {
        last = key;
        store.getState().setSelection(hits);
      }
    },
    end,
    click: end,
    abandon: end,
  };
}
