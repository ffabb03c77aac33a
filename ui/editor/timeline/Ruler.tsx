import { forwardRef, memo } from "react";
import { useEditorStore } from "../../bindings/stores";
import { editorStore } from "../../model/editorStore";
import { useDrag } from "../../input/useDrag";
import { rulerTicks, timeX, xTime } from "./model/geometry";
import { useTimelineTiming } from "./timing";
import css from "./timeline.module.css";

interface RulerProps {
  pps: number;
  duration: number;
  /** Width of the ruler's content (that of the lanes, or more). */
  width: number;
  onScroll(left: number): void;
}

/** Time ticks, the shade after the duration and the playhead handle; pressing scrubs. */
export const Ruler = memo(
  forwardRef<HTMLDivElement, RulerProps>(function Ruler({ pps, duration, width, onScroll }, ref) {
    const ticks = rulerTicks(duration, pps, width);
    const timeAtPointer = (clientX: number, el: HTMLElement) =>
      xTime(clientX - el.getBoundingClientRect().left + el.scrollLeft, pps);
    const scrub = (clientX: number) => {
      const el = (ref as React.RefObject<HTMLDivElement | null>).current;
      if (el) editorStore.getState().setPlayhead(timeAtPointer(clientX, el));
    };
    const onPointerDown = useDrag({
      onStart: (press) => scrub(press.x),
      onMove: (move) => scrub(move.event.clientX),
    });
    return (
      <div
        ref={ref}
        className={css.ruler}
        data-testid="timeline-ruler"
        onPointerDown={onPointerDown}
        onScroll={(e) => onScroll(e.currentTarget.scrollLeft)}
      >
        <div className={css.rulerContent} style={{ width }}>
          <div className={css.shade} style={{ left: timeX(duration, pps) }} />
          {ticks.map((tick) => (
            <div key={tick.x} className={css.tick} style={{ left: tick.x }}>
              <span>{tick.label}</span>
            </div>
          ))}
          <RulerPlayhead pps={pps} />
        </div>
      </div>
    );
  }),
);

/** Only the handle follows the playhead, so playback redraws nothing else of the ruler. */
function RulerPlayhead({ pps }: { pps: number }) {
  useTimelineTiming();
  // The whole pixel it is drawn at: a playhead moving within one pixel redraws nothing.
  const x = useEditorStore((s) => Math.round(timeX(s.playhead, pps)));
  const recording = useEditorStore((s) => s.recording);
  return (
    <div
      className={recording ? `${css.rulerHead} ${css.recordingHead}` : css.rulerHead}
      data-testid="timeline-ruler-head"
      style={{ left: x }}
    />
  );
}

/** The playhead line across the lanes. */
export const LanesPlayhead = memo(function LanesPlayhead({
  pps,
  left,
}: {
  pps: number;
  left: number;
}) {
  useTimelineTiming();
  const x = useEditorStore((s) => Math.round(timeX(s.playhead, pps)));
  const recording = useEditorStore((s) => s.recording);
  return (
    <div
      className={recording ? `${css.headLine} ${css.recordingHead}` : css.headLine}
      data-testid="timeline-playhead-line"
      style={{ left: left + x }}
    />
  );
});
