import { memo } from "react";
import type { Easing, Track } from "../../model/animationTypes";
import { curvePath, sameFrame } from "../../model/animation";
import { useEditorStore } from "../../bindings/stores";
import { useTranslate } from "../language";
import { EASING_BUTTON, rangeBar, segments, timeX, TIME_EPSILON } from "./model/geometry";
import css from "./timeline.module.css";

const LINEAR: Easing = { kind: "linear" };
const GLYPH = 10;

/** The easing stored on the key at `t` of the first of the tracks that has one there. */
function easingAt(tracks: readonly Track[], t: number): Easing {
  for (const track of tracks) {
    const keys = track.keyframes;
    let lo = 0;
    let hi = keys.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (keys[mid].t < t - TIME_EPSILON) lo = mid + 1;
      else hi = mid;
    }
    if (lo < keys.length && keys[lo].t <= t + TIME_EPSILON) return keys[lo].easing;
  }
  return LINEAR;
}

/**
 * A segment's hover box with its easing button: shown for the segment under the pointer and for
 * the easing target's segment. The line itself is on the lane canvas.
 */
export function SegmentMarks(props: {
  times: readonly number[];
  /** The group's tracks, for the easing glyph (group lanes only: path lanes have no button). */
  tracks?: readonly Track[];
  index: number;
  pps: number;
  /** This segment is the easing target. */
  easingOn: boolean;
  /** The button pressed from the keyboard (pointer presses go through the lanes' handler). */
  onKey(): void;
}) {
  const t = useTranslate();
  const { times, index, pps } = props;
  const seg = segments(times, pps, index, index + 1)[0];
  if (!seg) return null;
  const title = t("Editar o easing deste trecho");
  return (
    <div
      className={css.segment}
      data-hit="segment"
      data-i={index}
      style={{ left: seg.x1, width: seg.x2 - seg.x1 }}
    >
      {seg.button && props.tracks && (
        <button
          type="button"
          className={props.easingOn ? `${css.ease} ${css.easeOn}` : css.ease}
          data-hit="ease"
          data-i={index}
          title={title}
          aria-label={title}
          aria-pressed={props.easingOn}
          style={{ left: (seg.x2 - seg.x1 - EASING_BUTTON) / 2 }}
          onClick={(e) => {
            if (e.detail === 0) props.onKey();
          }}
        >
          <svg width={GLYPH} height={GLYPH} viewBox={`0 0 ${GLYPH} ${GLYPH}`}>
            <path d={curvePath(easingAt(props.tracks, seg.t), GLYPH)} />
          </svg>
        </button>
      )}
    </div>
  );
}

/** The diamond under the pointer, over its drawing on the canvas: title, cursor, hover border. */
export function HoveredDiamond(props: {
  time: number;
  index: number;
  pps: number;
  fps: number;
  path: boolean;
  selected: boolean;
  lit: boolean;
  /** Translated group label, and the path label on path lanes. */
  title: string;
}) {
  const { time, fps, selected } = props;
  const now = useEditorStore((s) => sameFrame(time, s.playhead, fps));
  let cls = props.path ? `${css.diamond} ${css.small}` : css.diamond;
  if (selected || now) cls += ` ${css.filled}`;
  if (selected || props.lit) cls += ` ${css.accented}`;
  return (
    <div
      className={cls}
      data-hit="diamond"
      data-i={props.index}
      data-selected={selected || undefined}
      title={`${props.title} · ${Math.round(time * 1000)}ms`}
      style={{ left: timeX(time, props.pps) }}
    />
  );
}

/** The range bar of a target row. */
export const RangeLane = memo(function RangeLane(props: {
  start: number;
  end: number;
  pps: number;
  lit: boolean;
}) {
  const t = useTranslate();
  const bar = rangeBar(props.start, props.end, props.pps);
  return (
    <div
      className={props.lit ? `${css.rangeBar} ${css.rangeBarLit}` : css.rangeBar}
      data-hit="bar"
      title={t("Arraste o meio para deslocar, as pontas para esticar")}
      style={{ left: bar.left, width: bar.width }}
    >
      <span className={css.grip} />
      <span className={css.grip} />
    </div>
  );
});
