import { forwardRef, memo } from "react";
import { useEditorStore } from "../../bindings/stores";
import { editorStore } from "../../model/editorStore";
import { useDrag } from "../../input/useDrag";
import { rulerTicks, timeX, xTime } from "./model/geometry";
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
  const playhead = useEditorStore((s) => s.playhead);
  const recording = useEditorStore((s) => s.recording);
  return (
    <div
      className={recording ? `${css.rulerHead} ${css.recordingHead}` : css.rulerHead}
      data-testid="timeline-ruler-head"
      style={{ left: Math.round(timeX(playhead, pps)) }}
    />
  );
}

/** The playhead line across the lanes. */
export function LanesPlayhead({ pps, left }: { pps: number; left: number }) {
  const playhead = useEditorStore((s) => s.playhead);
  const recording = useEditorStore((s) => s.recording);
  return (
    <div
      className={recording ? `${css.headLine} ${css.recordingHead}` : css.headLine}
      data-testid="timeline-playhead-line"
      style={{ left: left + Math.round(timeX(playhead, pps)) }}
    />
  );
}
