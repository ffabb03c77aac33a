import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useEditorStore } from "../../bindings/stores";
import { editorStore } from "../../model/editorStore";
import { useDrag } from "../../input/useDrag";
import { useTranslate } from "../language";
import { LABEL_WIDTH, ROW_HEIGHT, TIME_EPSILON, timeX } from "./model/geometry";
import { laneHit, sameHit, type LaneHit } from "./model/hits";
import { isClick, type Marquee } from "./model/marquee";
import type { LayoutLine } from "./model/rows";
import {
  createLaneTool,
  laneOf,
  toggleEasing,
  type DragCursor,
  type LanePointer,
  type LanePress,
  type LaneToolContext,
} from "./model/tools";
import type { Tool } from "../../input/tool";
import { activeLane, laneLit, sameLane } from "./model/view";
import { activateLane, useTimelineView } from "./timelineView";
import { GroupLabel, SectionLabel, TargetLabel } from "./Labels";
import { HoveredDiamond, RangeLane, SegmentMarks } from "./LaneCells";
import { drawLanes, laneColours, nowSignature, type LanePaint, type LaneView } from "./laneCanvas";
import { timelineTiming, useTimelineTiming } from "./timing";
import { LanesPlayhead } from "./Ruler";
import css from "./timeline.module.css";

/** Lines drawn beyond the visible area. */
const OVERSCAN_LINES = 4;

export interface Viewport {
  left: number;
  top: number;
  width: number;
  height: number;
}

const laneKeyOf = (targetId: string, groupId: string, path?: string) =>
  `${targetId}|${groupId}|${path ?? "*"}`;

function setDragCursor(kind: DragCursor | null): void {
  if (kind) document.documentElement.dataset.timelineDrag = kind;
  else delete document.documentElement.dataset.timelineDrag;
}

/**
 * The label column and the lanes, one 28 px line each, in one scroller (labels stick to its left
 * edge). Only the lines in view are built; the key lanes' segment lines and diamonds are drawn on
 * one canvas over the visible part of the lanes, and what the pointer is over (a diamond, a
 * segment with its easing button) is found from geometry and shown as a DOM element on top, with
 * its title and cursor. Every press on the lanes goes to one press tool (`model/tools`), which
 * decides from what lies under the pointer: a diamond, a range bar, a segment, an easing button,
 * or empty space (a marquee).
 */
export function Lanes(props: {
  lines: LayoutLine[];
  pps: number;
  contentWidth: number;
  viewport: Viewport;
  scrollerRef: React.RefObject<HTMLDivElement | null>;
  onScroll(): void;
}) {
  const t = useTranslate();
  useTimelineTiming();
  const { lines, pps, viewport, scrollerRef, onScroll, contentWidth } = props;
  const selection = useEditorStore((s) => s.selection);
  const easingTarget = useEditorStore((s) => s.easingTarget);
  const selectedId = useEditorStore((s) => s.selectedId);
  const fps = useEditorStore((s) => s.project.fps);
  const duration = useEditorStore((s) => s.project.duration);
  const view = useTimelineView();
  const active = activeLane(view, selectedId);
  const [marquee, setMarquee] = useState<Marquee | null>(null);
  /** What the pointer is over, with the lines it was found in (stale once they change). */
  const [hover, setHover] = useState<{ hit: LaneHit; lines: LayoutLine[] } | null>(null);

  // Selected key times by lane, and the targets holding any.
  const selected = useMemo(() => {
    const byLane = new Map<string, Set<string>>();
    const targets = new Set<string>();
    for (const ref of selection) {
      const k = laneKeyOf(ref.targetId, ref.groupId, ref.path);
      const set = byLane.get(k) ?? new Set<string>();
      set.add(ref.t.toFixed(4));
      byLane.set(k, set);
      targets.add(ref.targetId);
    }
    return { byLane, targets };
  }, [selection]);

  // What the canvas needs of every line: accent and selected keys.
  const paint = useMemo(() => {
    const lit: boolean[] = [];
    const keys = new Map<number, ReadonlySet<string>>();
    lines.forEach((line, i) => {
      if (line.kind !== "group" && line.kind !== "path") {
        lit.push(false);
        return;
      }
      const path = line.kind === "path" ? line.path.path : undefined;
      const own = selected.byLane.get(laneKeyOf(line.group.targetId, line.group.group.id, path));
      if (own) keys.set(i, own);
      lit.push(laneLit(active, laneOf(line)) || (!marquee && own !== undefined));
    });
    return { lines, pps, fps, lit, selected: keys };
  }, [lines, pps, fps, active, marquee, selected]);

  const latest = useRef({ lines, pps, fps, paint });
  useLayoutEffect(() => {
    latest.current = { lines, pps, fps, paint };
  });

  // ------------------------------------------------------------------ the canvas
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const drawnNow = useRef("");
  // The part of the lanes in view, as last measured (on scroll and on resize): reading it from
  // the scroller here would force a layout in the middle of every commit.
  const area = useRef<LaneView>({ left: 0, top: 0, width: 0, height: 0 });
  useLayoutEffect(() => {
    area.current = viewport;
  });
  const draw = useCallback(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const started = performance.now();
    const view = area.current;
    const frame: LanePaint = { ...latest.current.paint, playhead: editorStore.getState().playhead };
    canvas.style.width = `${view.width}px`;
    canvas.style.height = `${view.height}px`;
    canvas.style.marginBottom = `${-view.height}px`;
    canvas.dataset.diamonds = String(drawLanes(canvas, laneColours(canvas), frame, view));
    drawnNow.current = nowSignature(frame, view);
    timelineTiming.draw = performance.now() - started;
  }, []);
  // After every render (lines, selection, accents, zoom or size changed).
  useLayoutEffect(draw);
  // The playhead fills the diamonds in its frame: a redraw only when that set changes in view.
  useEffect(
    () =>
      editorStore.subscribe((state, before) => {
        if (state.playhead === before.playhead) return;
        const frame = { ...latest.current.paint, playhead: state.playhead };
        if (nowSignature(frame, area.current) !== drawnNow.current) draw();
      }),
    [draw],
  );

  // Every press on the lanes goes to one tool, which decides from what lies under the pointer.
  // Made at the first press or hover (it reads the latest lines when it runs, never in render).
  const toolsRef = useRef<{ ctx: LaneToolContext; lane: Tool<LanePress, LanePointer> } | null>(
    null,
  );
  const tools = () => {
    if (!toolsRef.current) {
      const ctx: LaneToolContext = {
        store: editorStore,
        layout: () => latest.current,
        activate: activateLane,
        showMarquee: setMarquee,
        setCursor: setDragCursor,
      };
      toolsRef.current = { ctx, lane: createLaneTool(ctx) };
    }
    return toolsRef.current;
  };
  /** Lane content coordinates of a pointer (x from the lanes' left edge, y from the first line). */
  const lanePoint = (clientX: number, clientY: number) => {
    const el = scrollerRef.current!;
    const box = el.getBoundingClientRect();
    return {
      x: clientX - box.left + el.scrollLeft - LABEL_WIDTH,
      y: clientY - box.top + el.scrollTop,
    };
  };

  /** Finds what the pointer is over; the state changes only when that does. */
  const hoverAt = (event: { target: EventTarget | null; clientX: number; clientY: number }) => {
    const { lines, pps } = latest.current;
    const el = event.target instanceof Element ? event.target : null;
    const p = lanePoint(event.clientX, event.clientY);
    const hit = el?.closest("[data-label]") || p.x < 0 ? null : laneHit(lines, pps, p.x, p.y);
    setHover((now) => {
      const shown = now?.lines === lines ? now.hit : null;
      if (sameHit(hit, shown)) return now;
      return hit ? { hit, lines } : null;
    });
  };
  const onPointerMove = (event: React.PointerEvent) => {
    if (tools().lane.phase === "idle" && event.buttons === 0) hoverAt(event);
  };

  const onPointerDown = useDrag({
    accept: (event) => {
      if (event.button !== 0) return false;
      const el = event.target as HTMLElement;
      if (el.closest("[data-label]")) return false;
      const taken = tools().lane.onPointerDown({
        ...lanePoint(event.clientX, event.clientY),
        modifier: event.metaKey || event.ctrlKey || event.shiftKey,
        onRangeBar: el.closest('[data-hit="bar"]') !== null,
      });
      if (taken) setHover(null);
      return taken;
    },
    onStart: () => tools().lane.onDragStart(),
    onMove: ({ dx, event }) =>
      tools().lane.onPointerMove({ ...lanePoint(event.clientX, event.clientY), dx }),
    onEnd: (event) => {
      if (event?.type === "pointerup") tools().lane.onPointerUp();
      else tools().lane.onCancel();
      // The pointer may rest on a mark: show it as hovered without waiting for a move.
      if (event) hoverAt(event);
    },
    onClick: () => tools().lane.onPointerUp(),
  });

  // What is in view: a few lines beyond the edges.
  const firstLine = Math.max(0, Math.floor(viewport.top / ROW_HEIGHT) - OVERSCAN_LINES);
  const lastLine = Math.min(
    lines.length,
    Math.ceil((viewport.top + viewport.height) / ROW_HEIGHT) + OVERSCAN_LINES,
  );
  const hovered = hover?.lines === lines ? hover.hit : null;

  const drawn: React.ReactNode[] = [];
  for (let i = firstLine; i < lastLine; i++) {
    const line = lines[i];
    const lane = laneOf(line);
    const isLit = laneLit(active, lane);
    let label: React.ReactNode;
    let content: React.ReactNode = null;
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
      label = (
        <GroupLabel
          rowId={line.row.id}
          targetId={group.targetId}
          group={group.group}
          label={pathLine ? pathLine.label : group.group.label}
          path={pathLine?.path}
          times={times}
          expandable={group.expandable}
          expanded={group.expanded}
          lit={sameLane(active, lane)}
          inSection={group.targetId === "background"}
        />
      );
      const title = pathLine
        ? `${t(group.group.label)} ${t(pathLine.label)}`
        : t(group.group.label);
      const marks: React.ReactNode[] = [];
      // The easing target's button stays shown; the hovered segment shows its own.
      const easingAt =
        !pathLine &&
        easingTarget?.targetId === group.targetId &&
        easingTarget.groupId === group.group.id
          ? times.findIndex((k) => Math.abs(k - easingTarget.t) <= TIME_EPSILON)
          : -1;
      const onSegment = hovered?.line === i && hovered.kind !== "diamond" ? hovered.index : -1;
      if (easingAt >= 0 && easingAt !== onSegment) {
        marks.push(
          <SegmentMarks
            key="target"
            times={times}
            tracks={group.tracks}
            index={easingAt}
            pps={pps}
            easingOn
            onKey={() => toggleEasing(tools().ctx, line, easingAt)}
          />,
        );
      }
      if (onSegment >= 0) {
        marks.push(
          <SegmentMarks
            key="segment"
            times={times}
            tracks={pathLine ? undefined : group.tracks}
            index={onSegment}
            pps={pps}
            easingOn={onSegment === easingAt}
            onKey={() => toggleEasing(tools().ctx, line, onSegment)}
          />,
        );
      }
      if (hovered?.line === i && hovered.kind === "diamond") {
        const k = hovered.index;
        const isSelected = paint.selected.get(i)?.has(times[k]?.toFixed(4)) ?? false;
        marks.push(
          <HoveredDiamond
            key="diamond"
            time={times[k]}
            index={k}
            pps={pps}
            fps={fps}
            path={pathLine !== undefined}
            selected={isSelected}
            lit={paint.lit[i]}
            title={title}
          />,
        );
      }
      content = marks;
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
      onScroll={(event) => {
        onScroll();
        // Drawn at once, in the frame that shows the scroll.
        const el = event.currentTarget;
        area.current = {
          ...area.current,
          left: el.scrollLeft,
          top: el.scrollTop,
        };
        draw();
        if (hover) setHover(null);
      }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerLeave={() => setHover(null)}
    >
      <div className={css.content} style={{ width: LABEL_WIDTH + contentWidth, height }}>
        <canvas
          ref={canvasRef}
          className={css.laneCanvas}
          data-testid="timeline-lane-canvas"
          aria-hidden="true"
        />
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

function lineKey(line: LayoutLine): string {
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
