import { useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { useEditorStore } from "../../bindings/stores";
import { editorStore } from "../../model/editorStore";
import { beginGesture } from "../../model/edits";
import { refKey, sameFrame, type KeyframeRef } from "../../model/animation";
import { useDrag } from "../../input/useDrag";
import type { DragMove } from "../../input/drag";
import { useTranslate } from "../language";
import {
  LABEL_WIDTH,
  lowerBound,
  rangeBar,
  rangeGrip,
  ROW_HEIGHT,
  snapToFrames,
  timeX,
  xTime,
} from "./model/geometry";
import { isClick, marqueeHits, type Marquee } from "./model/marquee";
import type { Line } from "./model/rows";
import { activeLane, laneLit, sameLane, type LaneRef } from "./model/view";
import { activateLane, timelineView } from "./timelineView";
import { GroupLabel, SectionLabel, TargetLabel } from "./Labels";
import { KeyLane, RangeLane } from "./LaneCells";
import { LanesPlayhead } from "./Ruler";
import css from "./timeline.module.css";

/** Lines drawn beyond the visible area, and the block the visible span is rounded out to. */
const OVERSCAN_LINES = 4;
const SPAN_BLOCK = 512;

export interface Viewport {
  left: number;
  top: number;
  width: number;
  height: number;
}

const laneKeyOf = (targetId: string, groupId: string, path?: string) =>
  `${targetId}|${groupId}|${path ?? "*"}`;

function laneOf(line: Line): LaneRef {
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

/** Which drag a press started; each kind reads the pointer its own way. */
interface Press {
  move(move: DragMove): void;
  end(): void;
}

function setDragCursor(kind: "resize" | "grab" | null): void {
  if (kind) document.documentElement.dataset.timelineDrag = kind;
  else delete document.documentElement.dataset.timelineDrag;
}

/**
 * The label column and the lanes, one 28 px line each, in one scroller (labels stick to its left
 * edge). Only the lines and the span in view are drawn. Every press on the lanes goes through one
 * drag handler that decides from what was pressed: a diamond, a range bar, a segment, an easing
 * button, or empty space (a marquee).
 */
export function Lanes(props: {
  lines: Line[];
  pps: number;
  contentWidth: number;
  viewport: Viewport;
  scrollerRef: React.RefObject<HTMLDivElement | null>;
  onScroll(): void;
  children?: ReactNode;
}) {
  const t = useTranslate();
  const { lines, pps, viewport, scrollerRef, onScroll, contentWidth } = props;
  const selection = useEditorStore((s) => s.selection);
  const easingTarget = useEditorStore((s) => s.easingTarget);
  const playhead = useEditorStore((s) => s.playhead);
  const selectedId = useEditorStore((s) => s.selectedId);
  const fps = useEditorStore((s) => s.project.fps);
  const duration = useEditorStore((s) => s.project.duration);
  const view = useStore(timelineView);
  const active = activeLane(view, selectedId);
  const [marquee, setMarquee] = useState<Marquee | null>(null);

  // Selected key times by lane, and the targets holding any.
  const selected = useMemo(() => {
    const byLane = new Map<string, string[]>();
    const targets = new Set<string>();
    for (const ref of selection) {
      const k = laneKeyOf(ref.targetId, ref.groupId, ref.path);
      const list = byLane.get(k) ?? [];
      list.push(ref.t.toFixed(4));
      byLane.set(k, list);
      targets.add(ref.targetId);
    }
    return { byLane, targets };
  }, [selection]);

  const latest = useRef({ lines, pps, fps });
  useLayoutEffect(() => {
    latest.current = { lines, pps, fps };
  });

  /** Lane content coordinates of a pointer (x from the lanes' left edge, y from the first line). */
  const lanePoint = (clientX: number, clientY: number) => {
    const el = scrollerRef.current!;
    const box = el.getBoundingClientRect();
    return {
      x: clientX - box.left + el.scrollLeft - LABEL_WIDTH,
      y: clientY - box.top + el.scrollTop,
    };
  };

  const press = useRef<Press | null>(null);
  const onPointerDown = useDrag({
    accept: (event) => {
      press.current = null;
      if (event.button !== 0) return false;
      const el = event.target as HTMLElement;
      if (el.closest("[data-label]")) return false;
      press.current = startPress(event, el);
      return press.current !== null;
    },
    onMove: (move) => press.current?.move(move),
    onEnd: () => {
      press.current?.end();
      press.current = null;
      setDragCursor(null);
    },
  });

  function startPress(event: React.PointerEvent, el: HTMLElement): Press | null {
    const { lines, pps, fps } = latest.current;
    const hit = el.closest<HTMLElement>("[data-hit]");
    const lineEl = el.closest<HTMLElement>("[data-line]");
    const line = lineEl ? lines[Number(lineEl.dataset.line)] : undefined;
    const modifier = event.metaKey || event.ctrlKey || event.shiftKey;
    const editor = editorStore.getState;
    const point = lanePoint(event.clientX, event.clientY);

    if (hit && line) {
      const index = Number(hit.dataset.i);
      const lane = laneOf(line);
      if (hit.dataset.hit === "diamond" && (line.kind === "group" || line.kind === "path")) {
        const times = line.kind === "group" ? line.group.times : line.path.times;
        const ref: KeyframeRef = {
          targetId: line.group.targetId,
          groupId: line.group.group.id,
          t: times[index],
        };
        if (line.kind === "path") ref.path = line.path.path;
        return pressDiamond(lane, ref, modifier, pps, fps);
      }
      if (hit.dataset.hit === "ease" && line.kind === "group") {
        const t = line.group.times[index];
        // Read before activating: selecting the object drops the easing target.
        const current = editor().easingTarget;
        activateLane(lane);
        const same =
          current?.targetId === line.group.targetId &&
          current.groupId === line.group.group.id &&
          Math.abs(current.t - t) <= 0.0001;
        editor().setEasingTarget(
          same ? null : { targetId: line.group.targetId, groupId: line.group.group.id, t },
        );
        return null;
      }
      if (hit.dataset.hit === "bar" && line.kind === "target" && line.row.range) {
        activateLane(lane);
        const bar = rangeBar(line.row.range.start, line.row.range.end, pps);
        const grip = rangeGrip(bar, point.x);
        return grip === "move"
          ? pressShift(line.row.targets, pps, fps)
          : pressStretch(line.row.targets, grip, pps, fps);
      }
      // A segment line: its lane becomes active.
      activateLane(lane);
      return null;
    }
    return pressMarquee(point, modifier, line === undefined);
  }

  function pressDiamond(
    lane: LaneRef,
    ref: KeyframeRef,
    modifier: boolean,
    pps: number,
    fps: number,
  ): Press {
    activateLane(lane, true);
    const state = editorStore.getState();
    if (modifier) state.toggleSelection(ref);
    else if (!state.selection.some((r) => refKey(r) === refKey(ref))) state.setSelection([ref]);
    // The press itself is the step: releasing without moving still leaves one (it moved the playhead).
    const gesture = beginGesture(editorStore, "mover keyframes", {
      atPress: true,
      keepUnchanged: true,
    });
    setDragCursor("resize");
    let applied = 0;
    let moved = false;
    return {
      move: ({ dx }) => {
        const offset = snapToFrames(dx / pps, fps);
        if (offset === applied) return;
        const before = editorStore.getState().project;
        gesture.apply((s) => s.moveSelection(offset - applied));
        applied = offset;
        moved ||= editorStore.getState().project !== before;
      },
      end: () => {
        gesture.end();
        if (!moved) editorStore.getState().setPlayhead(ref.t);
      },
    };
  }

  function pressShift(targets: string[], pps: number, fps: number): Press {
    const gesture = beginGesture(editorStore, "mover animação");
    setDragCursor("grab");
    let applied = 0;
    return {
      move: ({ dx }) => {
        const offset = snapToFrames(dx / pps, fps);
        if (offset === applied) return;
        const by = offset - applied;
        gesture.apply((s) => targets.forEach((target) => s.shiftTarget(target, by)));
        applied = offset;
      },
      end: () => gesture.end(),
    };
  }

  function pressStretch(targets: string[], edge: "start" | "end", pps: number, fps: number): Press {
    const gesture = beginGesture(editorStore, "redimensionar animação");
    setDragCursor("resize");
    return {
      move: ({ event }) => {
        const x = lanePoint(event.clientX, event.clientY).x;
        const time = Math.max(0, snapToFrames(xTime(x, pps), fps));
        gesture.apply((s) => targets.forEach((target) => s.scaleTarget(target, edge, time)));
      },
      end: () => gesture.end(),
    };
  }

  function pressMarquee(
    start: { x: number; y: number },
    modifier: boolean,
    belowLanes: boolean,
  ): Press {
    if (!modifier && editorStore.getState().selection.length > 0) {
      editorStore.getState().setSelection([]);
    }
    // Below every lane: no lane keeps the focus and no object stays selected.
    if (belowLanes) activateLane(null, true);
    let last = "";
    let rect: Marquee = { x0: start.x, y0: start.y, x1: start.x, y1: start.y };
    setMarquee(rect);
    return {
      move: ({ event }) => {
        const p = lanePoint(event.clientX, event.clientY);
        rect = { ...rect, x1: p.x, y1: p.y };
        setMarquee(rect);
        if (isClick(rect)) return;
        const hits = marqueeHits(latest.current.lines, rect, latest.current.pps);
        const key = hits.map(refKey).join(",");
        if (key !== last) {
          last = key;
          editorStore.getState().setSelection(hits);
        }
      },
      end: () => {
        if (isClick(rect) && editorStore.getState().selection.length > 0) {
          editorStore.getState().setSelection([]);
        }
        setMarquee(null);
      },
    };
  }

  // What is in view: whole blocks of the span, a few lines beyond the edges.
  const from = Math.floor((viewport.left - 64) / SPAN_BLOCK) * SPAN_BLOCK;
  const to = Math.ceil((viewport.left + viewport.width) / SPAN_BLOCK) * SPAN_BLOCK;
  const firstLine = Math.max(0, Math.floor(viewport.top / ROW_HEIGHT) - OVERSCAN_LINES);
  const lastLine = Math.min(
    lines.length,
    Math.ceil((viewport.top + viewport.height) / ROW_HEIGHT) + OVERSCAN_LINES,
  );
  const half = 0.5 / Math.max(1, fps);

  const drawn: ReactNode[] = [];
  for (let i = firstLine; i < lastLine; i++) {
    const line = lines[i];
    const lane = laneOf(line);
    const isLit = laneLit(active, lane);
    let label: ReactNode;
    let content: ReactNode = null;
    let laneClass = css.lane;
    if (line.kind === "target") {
      const { row } = line;
      const holds = !marquee && row.targets.some((target) => selected.targets.has(target));
      const rowLit = active?.rowId === row.id;
      label = (
        <TargetLabel
          rowId={row.id}
          name={row.name}
          kind={row.kind}
          modelId={row.kind === "device" ? deviceModel(row.id) : undefined}
          expanded={row.expanded}
          lit={rowLit}
        />
      );
      laneClass += ` ${css.targetLane}`;
      if (row.range) {
        content = (
          <RangeLane start={row.range.start} end={row.range.end} pps={pps} lit={rowLit || holds} />
        );
      }
    } else if (line.kind === "section") {
      label = (
        <SectionLabel
          rowId={line.row.id}
          name={line.section.name}
          expanded={line.section.expanded}
        />
      );
    } else {
      const { group } = line;
      const pathLine = line.kind === "path" ? line.path : undefined;
      const times = pathLine ? pathLine.times : group.times;
      const flags = pathLine ?? group;
      const laneSelected =
        selected.byLane.get(laneKeyOf(group.targetId, group.group.id, pathLine?.path)) ?? [];
      const lit = isLit || (!marquee && laneSelected.length > 0);
      let nowFrom = lowerBound(times, playhead - half);
      let nowTo = nowFrom;
      while (nowTo < times.length && sameFrame(times[nowTo], playhead, fps)) nowTo++;
      if (nowFrom === nowTo) nowFrom = nowTo = -1;
      const inSection = group.targetId === "background";
      label = (
        <GroupLabel
          rowId={line.row.id}
          targetId={group.targetId}
          groupId={group.group.id}
          label={pathLine ? pathLine.label : group.group.label}
          path={pathLine?.path}
          expandable={group.expandable}
          expanded={group.expanded}
          hasPrev={flags.hasPrev}
          hasKeyframeNow={flags.hasKeyframeNow}
          hasNext={flags.hasNext}
          value={pathLine ? undefined : group.value}
          lit={sameLane(active, lane)}
          inSection={inSection}
        />
      );
      const onEasing =
        !pathLine &&
        easingTarget?.targetId === group.targetId &&
        easingTarget.groupId === group.group.id
          ? easingTarget.t
          : null;
      content = (
        <KeyLane
          times={times}
          tracks={pathLine ? undefined : group.tracks}
          pps={pps}
          lit={lit}
          selected={laneSelected.join(" ")}
          nowFrom={nowFrom}
          nowTo={nowTo}
          easingT={onEasing}
          from={from}
          to={to}
          title={pathLine ? `${t(group.group.label)} ${t(pathLine.label)}` : t(group.group.label)}
          path={pathLine !== undefined}
        />
      );
      laneClass += pathLine ? ` ${css.pathLane}` : ` ${css.groupLane}`;
    }
    if (isLit) laneClass += ` ${css.laneLit}`;
    drawn.push(
      <div
        key={lineKey(line)}
        className={css.line}
        data-line={i}
        style={{ top: i * ROW_HEIGHT, width: LABEL_WIDTH + contentWidth }}
      >
        {label}
        <div className={laneClass} data-testid={`lane-${lineKey(line)}`}>
          {content}
        </div>
      </div>,
    );
  }

  const height = Math.max(lines.length * ROW_HEIGHT, viewport.height);
  return (
    <div
      ref={scrollerRef}
      className={css.scroller}
      data-testid="timeline-lanes"
      onScroll={onScroll}
      onPointerDown={onPointerDown}
    >
      <div className={css.content} style={{ width: LABEL_WIDTH + contentWidth, height }}>
        <div className={css.labelBack} />
        <div className={css.shade} style={{ left: LABEL_WIDTH + timeX(duration, pps) }} />
        {drawn}
        <LanesPlayhead pps={pps} left={LABEL_WIDTH} />
        {marquee && !isClick(marquee) && (
          <div
            className={css.marquee}
            data-testid="timeline-marquee"
            style={{
              left: LABEL_WIDTH + Math.min(marquee.x0, marquee.x1),
              top: Math.min(marquee.y0, marquee.y1),
              width: Math.abs(marquee.x1 - marquee.x0),
              height: Math.abs(marquee.y1 - marquee.y0),
            }}
          />
        )}
      </div>
    </div>
  );
}

function deviceModel(deviceId: string): string | undefined {
  return editorStore.getState().project.devices.find((d) => d.id === deviceId)?.modelId;
}

function lineKey(line: Line): string {
  switch (line.kind) {
    case "target":
      return line.row.id;
    case "section":
      return `${line.row.id}|section|${line.section.name}`;
    case "group":
      return `${line.group.targetId}|${line.group.group.id}`;
    case "path":
      return `${line.group.targetId}|${line.group.group.id}|${line.path.path}`;
  }
}
