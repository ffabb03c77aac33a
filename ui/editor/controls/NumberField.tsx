import { useEffect, useRef, useState, type CSSProperties } from "react";
import { editorStore } from "../../model/editorStore";
import { decimalSeparatorFor, localeOf } from "../../model/i18n";
import { useDrag } from "../../input/useDrag";
import { useLanguageStore } from "../language";
import { createFieldHistory, DEFAULT_FIELD_HISTORY, type FieldHistory } from "./fieldHistory";
import { createFrameThrottle, type FrameThrottle } from "./frameThrottle";
import { clampValue, formatFieldValue, parseFieldText } from "./numberText";
import {
  dragTicks,
  hoverTicks,
  isBounded,
  NO_STRETCH,
  overshootStretch,
  SCRUB_THRESHOLD,
  scrubValue,
  smoothSpeed,
  speedStretch,
  unitsPerPixel,
  type ScrubRange,
  type Stretch,
} from "./scrub";
import styles from "./NumberField.module.css";

export interface NumberFieldProps {
  value: number;
  /** Receives every new value; the field records the undo step around it (`historyLabel`). */
  onChange(value: number): void;
  /** Short text at the left, shown as given (translate it where it is written). */
  label?: string;
  /** A one-or-two-letter mark at the left instead of a label ("X", "Az"). */
  glyph?: string;
  /** Change per arrow key, and per pixel of drag when the field is not bounded on both sides. */
  step?: number;
  min?: number;
  max?: number;
  /** Decimals shown at most. */
  precision?: number;
  /** Written right after the number ("%", "°"). */
  suffix?: string;
  disabled?: boolean;
  /** A lower field for tight rows. */
  dense?: boolean;
  /**
   * Name of the undo step a burst of changes records; bursts end after 700 ms without a
   * change. `null` records nothing (the caller keeps its own history).
   */
  historyLabel?: string | null;
  /** Accessible name when neither label nor glyph says what the field is. */
  title?: string;
  className?: string;
}

interface DragLook {
  stretch: Stretch;
  /** Pointer position across the field and the ruler's slide, for unbounded fields. */
  pointerX: number;
  offset: number;
  width: number;
}

interface DragRun {
  pressValue: number;
  pressX: number;
  width: number;
  speed: number;
  throttle: FrameThrottle<{ value: number; look: DragLook }>;
}

const SCRUBBING_CLASS = styles.scrubbing;

/**
 * The editor's number field: drag it sideways to scrub, click it to type, arrow keys to step.
 */
export function NumberField({
  value,
  onChange,
  label,
  glyph,
  step = 0.1,
  min,
  max,
  precision = 2,
  suffix = "",
  disabled = false,
  dense = false,
  historyLabel = DEFAULT_FIELD_HISTORY,
  title,
  className,
}: NumberFieldProps) {
  const locale = useLanguageStore((s) => localeOf(s.idioma));
  const separator = decimalSeparatorFor(locale);
  const range: ScrubRange = { min, max, step };
  const bounded = isBounded(range);

  const rootRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const [draft, setDraft] = useState<string | null>(null);
  const [drag, setDrag] = useState<DragLook | null>(null);
  const [hover, setHover] = useState<{ x: number; width: number } | null>(null);
  const run = useRef<DragRun | null>(null);
  /** Set when Enter or Escape already settled the edit, so the blur that follows does not. */
  const settled = useRef(false);

  // Handlers read the latest props through this, so a drag survives re-renders.
  const latest = useRef({ value, onChange, range, historyLabel });
  useEffect(() => {
    latest.current = { value, onChange, range, historyLabel };
  });

  const history = useRef<{ label: string | null; steps: FieldHistory } | null>(null);
  /** The field's history for its current label (a new label starts afresh). */
  const steps = (): FieldHistory => {
    const label = latest.current.historyLabel;
    if (!history.current || history.current.label !== label) {
      history.current?.steps.endScrub();
      history.current?.steps.flush();
      history.current = { label, steps: createFieldHistory(editorStore, label) };
    }
    return history.current.steps;
  };
  /** `at`: when the input behind the change happened (an event's `timeStamp`). */
  const change = (next: number, at?: number) => {
    const { onChange: apply, value: current } = latest.current;
    if (next === current) return;
    steps().change(() => apply(next), at);
  };
  useEffect(
    () => () => {
      run.current?.throttle.cancel();
      history.current?.steps.endScrub();
      history.current?.steps.flush();
      document.body.classList.remove(SCRUBBING_CLASS);
    },
    [],
  );

  const startDrag = useDrag({
    threshold: SCRUB_THRESHOLD,
    accept: (e) => e.button === 0 && !disabled && document.activeElement !== inputRef.current,
    onStart: (press) => {
      steps().beginScrub();
      const rect = rootRef.current!.getBoundingClientRect();
      run.current = {
        pressValue: latest.current.value,
        pressX: press.x - rect.left,
        width: rect.width,
        speed: 0,
        throttle: createFrameThrottle(({ value: next, look }) => {
          change(next);
          setDrag(look);
        }),
      };
      (document.activeElement as HTMLElement | null)?.blur();
      document.body.classList.add(SCRUBBING_CLASS);
      setHover(null);
      setDrag({ stretch: NO_STRETCH, pointerX: press.x - rect.left, offset: 0, width: rect.width });
    },
    onMove: ({ dx, stepX, event }) => {
      const r = run.current;
      if (!r) return;
      const range = latest.current.range;
      const units = unitsPerPixel(range, r.width, event.shiftKey);
      const { raw, value: next } = scrubValue(range, r.pressValue, dx, units);
      r.speed = smoothSpeed(r.speed, stepX);
      const stretch = isBounded(range)
        ? overshootStretch(range, raw, units)
        : speedStretch(r.speed);
      r.throttle.push({
        value: next,
        look: { stretch, pointerX: r.pressX + dx, offset: dx, width: r.width },
      });
    },
    onEnd: () => {
      run.current?.throttle.flush();
      run.current = null;
      steps().endScrub();
      document.body.classList.remove(SCRUBBING_CLASS);
      setDrag(null);
    },
    onClick: () => {
      const input = inputRef.current;
      if (!input) return;
      input.focus();
      input.select();
    },
  });

  // The suffix sits beside the input, so the text shown is the text edited: focusing the field
  // leaves the input's value, and so the selection made on click, untouched.
  const shown = formatFieldValue(value, precision, separator);

  /** A typed value is a step of its own, apart from arrow keys just before or after it. */
  const applyDraft = (text: string) => {
    const typed = parseFieldText(text, suffix);
    if (typed === null) return;
    steps().flush();
    change(clampValue(typed, min, max));
    steps().flush();
  };

  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      settled.current = true;
      applyDraft(e.currentTarget.value);
      e.currentTarget.blur();
    } else if (e.key === "Escape") {
      // The edit is dropped; the key goes no further, so a panel around the field stays open.
      e.preventDefault();
      e.stopPropagation();
      settled.current = true;
      e.currentTarget.blur();
    } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
      e.preventDefault();
      const delta = (e.key === "ArrowUp" ? step : -step) * (e.shiftKey ? 10 : 1);
      const next = clampValue(value + delta, min, max);
      change(next, e.timeStamp);
      setDraft(formatFieldValue(next, precision, separator));
    }
  };

  const fill =
    bounded && max! > min! ? Math.min(1, Math.max(0, (value - min!) / (max! - min!))) : null;
  const ticks =
    hover && !drag && draft === null && !disabled ? hoverTicks(hover.width, hover.x) : null;
  const ruler = drag && !bounded ? dragTicks(drag.width, drag.pointerX, drag.offset) : null;

  const stretchStyle: CSSProperties | undefined =
    drag && drag.stretch.scale !== 1
      ? { transform: `scaleX(${drag.stretch.scale})`, transformOrigin: drag.stretch.anchor }
      : undefined;

  const classes = [
    styles.field,
    dense && styles.dense,
    disabled && styles.disabled,
    drag && styles.dragging,
    draft !== null && styles.editing,
    className,
  ]
    .filter(Boolean)
    .join(" ");

  return (
    <div
      ref={rootRef}
      className={classes}
      style={stretchStyle}
      onPointerDown={startDrag}
      onMouseDown={(e) => {
        // Until it is clicked the field is a scrubber: no caret, no text selection.
        if (document.activeElement !== inputRef.current) e.preventDefault();
      }}
      onPointerMove={(e) => {
        if (drag) return;
        const rect = e.currentTarget.getBoundingClientRect();
        setHover({ x: e.clientX - rect.left, width: rect.width });
      }}
      onPointerLeave={() => setHover(null)}
    >
      {fill !== null && (
        <div className={styles.fill} style={{ width: `${fill * 100}%` }} aria-hidden />
      )}
      {ticks &&
        ticks.xs.map((x, i) => (
          <div
            key={x}
            className={i === ticks.nearest ? styles.tickNear : styles.tick}
            style={{ left: x }}
            aria-hidden
          />
        ))}
      {ruler &&
        ruler.map((t) => (
          <div
            key={t.x}
            className={styles.rulerTick}
            style={{ left: t.x, opacity: 0.15 + 0.85 * t.strength }}
            aria-hidden
          />
        ))}
      {(glyph ?? label) !== undefined && (
        <span className={glyph !== undefined ? styles.glyph : styles.label}>{glyph ?? label}</span>
      )}
      <input
        ref={inputRef}
        className={styles.input}
        value={draft ?? shown}
        disabled={disabled}
        inputMode="decimal"
        spellCheck={false}
        aria-label={label ?? title ?? glyph}
        title={title}
        onFocus={() => {
          settled.current = false;
          setDraft(shown);
        }}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={(e) => {
          if (!settled.current) applyDraft(e.currentTarget.value);
          settled.current = false;
          setDraft(null);
        }}
        onKeyDown={onKeyDown}
      />
      {suffix && (
        <span className={styles.suffix} aria-hidden>
          {suffix}
        </span>
      )}
    </div>
  );
}
