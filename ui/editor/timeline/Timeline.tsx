import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useEditorStore } from "../../bindings/stores";
import { editorStore } from "../../model/editorStore";
import { ControlBar } from "./ControlBar";
import { Lanes, type Viewport } from "./Lanes";
import { Ruler } from "./Ruler";
import { fitZoom, LABEL_WIDTH, pixelsPerSecond, rulerWidth } from "./model/geometry";
import { flattenRows, layoutRows, TimesCache } from "./model/rows";
import { useTimelineView } from "./timelineView";
import { usePlayback } from "./usePlayback";
import { useTimelineTiming } from "./timing";
import css from "./timeline.module.css";

export { timelineTiming } from "./timing";

/** The timeline panel: control bar with the ruler, then the label column beside the lanes. */
export function Timeline() {
  useTimelineTiming();
  const project = useEditorStore((s) => s.project);
  const selectedId = useEditorStore((s) => s.selectedId);
  const zoom = useEditorStore((s) => s.timelineZoom);
  const view = useTimelineView();
  const [cache] = useState(() => new TimesCache());
  usePlayback();

  // The layout only: playback moves the playhead without rebuilding or redrawing the lines.
  const rows = useMemo(
    () => layoutRows(project, view, selectedId, cache),
    [project, view, selectedId, cache],
  );
  const lines = useMemo(() => flattenRows(rows), [rows]);

  const scroller = useRef<HTMLDivElement | null>(null);
  const ruler = useRef<HTMLDivElement | null>(null);
  const [viewport, setViewport] = useState<Viewport>({ left: 0, top: 0, width: 0, height: 0 });

  // The visible part of the lanes: on scroll and whenever the panel changes size.
  const measure = useCallback(() => {
    const el = scroller.current;
    if (!el) return;
    if (ruler.current && ruler.current.scrollLeft !== el.scrollLeft) {
      ruler.current.scrollLeft = el.scrollLeft;
    }
    const next = {
      left: el.scrollLeft,
      top: el.scrollTop,
      width: el.clientWidth,
      height: el.clientHeight,
    };
    setViewport((v) =>
      v.left === next.left &&
      v.top === next.top &&
      v.width === next.width &&
      v.height === next.height
        ? v
        : next,
    );
  }, []);
  useLayoutEffect(() => {
    measure();
    const observer = new ResizeObserver(measure);
    if (scroller.current) observer.observe(scroller.current);
    return () => observer.disconnect();
  }, [measure]);

  const onRulerScroll = useCallback((left: number) => {
    if (scroller.current && scroller.current.scrollLeft !== left) {
      scroller.current.scrollLeft = left;
    }
  }, []);

  const pps = pixelsPerSecond(zoom);
  const width = rulerWidth(project.duration, pps, viewport.width);
  const fit = () => {
    const z = fitZoom(scroller.current?.clientWidth ?? 0, editorStore.getState().project.duration);
    if (z !== null) editorStore.getState().setTimelineZoom(z);
  };
  return (
    <div className={css.timeline} data-testid="timeline">
      <ControlBar
        onFit={fit}
        ruler={
          <Ruler
            ref={ruler}
            pps={pps}
            duration={project.duration}
            width={width}
            onScroll={onRulerScroll}
          />
        }
      />
      <Lanes
        lines={lines}
        pps={pps}
        contentWidth={width}
        viewport={{ ...viewport, left: viewport.left, width: viewport.width - LABEL_WIDTH }}
        scrollerRef={scroller}
        onScroll={measure}
      />
    </div>
  );
}
