import { memo } from "react";
import type { Easing, Track } from "../../model/animationTypes";
import { curvePath } from "../../model/animation";
import { useTranslate } from "../language";
import {
  EASING_BUTTON,
  lowerBound,
  rangeBar,
  segments,
  timeX,
  TIME_EPSILON,
  xTime,
} from "./model/geometry";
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

export interface KeyLaneProps {
  times: readonly number[];
  /** The group's tracks, for the easing glyphs (group lanes only). */
  tracks?: readonly Track[];
  pps: number;
  /** Accented: active, or holding selected keys. */
  lit: boolean;
  /** Times (4 decimals) of this lane's selected keys, joined by spaces. */
  selected: string;
  /** Keys in the playhead's frame: indices [nowFrom, nowTo). */
  nowFrom: number;
  nowTo: number;
  /** Start of the segment that is the easing target, or null. */
  easingT: number | null;
  /** Visible span of the lane, in lane pixels. */
  from: number;
  to: number;
  /** Translated title prefix: the group label, and the path label on path lanes. */
  title: string;
  path: boolean;
}

/** Diamonds, segment lines and easing buttons of one group or path lane (visible span only). */
export const KeyLane = memo(function KeyLane(p: KeyLaneProps) {
  const t = useTranslate();
  const { times, pps } = p;
  const first = Math.max(0, lowerBound(times, xTime(p.from, pps)) - 1);
  const last = Math.min(times.length, lowerBound(times, xTime(p.to, pps)) + 1);
  const selected = p.selected ? new Set(p.selected.split(" ")) : null;
  const easeTitle = t("Editar o easing deste trecho");
  const items = [];
  for (const seg of segments(times, pps, first, last)) {
    const target = p.easingT !== null && Math.abs(p.easingT - seg.t) <= TIME_EPSILON;
    items.push(
      <div
        key={`s${seg.index}`}
        className={p.lit ? `${css.segment} ${css.segmentLit}` : css.segment}
        data-hit="segment"
        data-i={seg.index}
        style={{ left: seg.x1, width: seg.x2 - seg.x1 }}
      >
        {seg.button && p.tracks && (
          <button
            type="button"
            className={target ? `${css.ease} ${css.easeOn}` : css.ease}
            data-hit="ease"
            data-i={seg.index}
            title={easeTitle}
            aria-label={easeTitle}
            aria-pressed={target}
            style={{ left: (seg.x2 - seg.x1 - EASING_BUTTON) / 2 }}
          >
            <svg width={GLYPH} height={GLYPH} viewBox={`0 0 ${GLYPH} ${GLYPH}`}>
              <path d={curvePath(easingAt(p.tracks, seg.t), GLYPH)} />
            </svg>
          </button>
        )}
      </div>,
    );
  }
  for (let i = first; i < last; i++) {
    const time = times[i];
    const key = time.toFixed(4);
    const isSelected = selected?.has(key) ?? false;
    const filled = isSelected || (i >= p.nowFrom && i < p.nowTo);
    let cls = p.path ? `${css.diamond} ${css.small}` : css.diamond;
    if (filled) cls += ` ${css.filled}`;
    if (isSelected || p.lit) cls += ` ${css.accented}`;
    items.push(
      <div
        key={`d${i}`}
        className={cls}
        data-hit="diamond"
        data-i={i}
        data-selected={isSelected || undefined}
        title={`${p.title} · ${Math.round(time * 1000)}ms`}
        style={{ left: timeX(time, pps) }}
      />,
    );
  }
  return <>{items}</>;
});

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
