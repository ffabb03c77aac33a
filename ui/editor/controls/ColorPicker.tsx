import { useEffect, useRef, useState } from "react";
import {
  autoUpdate,
  FloatingPortal,
  useDismiss,
  useFloating,
  useInteractions,
  type Middleware,
} from "@floating-ui/react";
import { editorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import { useDrag } from "../../input/useDrag";
import { useTranslate } from "../language";
import { hexToHsv, hsvToHex, hueAt, HUE_MAX, normalizeHex, svAt, type Hsv } from "./hsv";
import { placePicker } from "./pickerPlacement";
import styles from "./ColorPicker.module.css";

export interface ColorPreset {
  /** "#RRGGBB". */
  hex: string;
  /** Tooltip, shown as given (translate it where it is written). */
  name?: string;
}

export interface ColorPickerProps {
  /** The colour shown, "#RRGGBB". */
  color: string;
  /** Receives every change at once, as upper-case "#RRGGBB". */
  onChange(hex: string): void;
  /** Name of the undo step each change records; `null` records none. */
  historyLabel: string | null;
  presets?: readonly ColorPreset[];
  /** The swatch or row that opened the panel; the panel opens beside it. */
  anchor: Element | null;
  /** A press outside the panel or Escape asks to close it. */
  onClose(): void;
}

/** Floating UI measures the opener and the panel; where the panel goes is our own rule. */
const besideOpener: Middleware = {
  name: "besideOpener",
  fn: ({ rects }) => {
    const { x, y, width } = rects.reference;
    const place = placePicker(
      { left: x, right: x + width, top: y },
      window.innerHeight,
      rects.floating.height,
    );
    return { x: place.left, y: place.top };
  },
};

type Instrument = "square" | "hue";

/**
 * The floating colour panel: a saturation/value square over the hue, a hue strip, a hex field,
 * the resulting colour and an optional row of presets.
 */
export function ColorPicker({
  color,
  onChange,
  historyLabel,
  presets,
  anchor,
  onClose,
}: ColorPickerProps) {
  const t = useTranslate();
  const [hsv, setHsv] = useState<Hsv>(() => hexToHsv(color));
  const [dragging, setDragging] = useState(false);
  const [hexDraft, setHexDraft] = useState<string | null>(null);
  const result = hsvToHex(hsv);

  // The colour changed from outside (undo, another view): show it, unless a drag of ours is on.
  const given = normalizeHex(color);
  if (!dragging && given !== null && given !== result) setHsv(hexToHsv(given));

  // Handlers work from the newest colour even between a change and the render it causes.
  const own = useRef(hsv);
  useEffect(() => {
    own.current = hsv;
  });

  const change = (next: Hsv) => {
    const before = hsvToHex(own.current);
    own.current = next;
    setHsv(next);
    const hex = hsvToHex(next);
    if (hex === before) return;
    if (historyLabel) undoable(editorStore, historyLabel, () => onChange(hex));
    else onChange(hex);
  };

  const {
    refs: { setFloating: setPanel },
    floatingStyles,
    context,
  } = useFloating({
    open: true,
    onOpenChange: (open) => {
      if (!open) onClose();
    },
    strategy: "fixed",
    elements: { reference: anchor },
    middleware: [besideOpener],
    whileElementsMounted: autoUpdate,
  });
  const { getFloatingProps } = useInteractions([useDismiss(context)]);

  // One drag behaviour for the square and the strip; the pressed one says how a point reads.
  const pressed = useRef<{ instrument: Instrument; box: DOMRect } | null>(null);
  const pickAt = (x: number, y: number) => {
    const p = pressed.current;
    if (!p) return;
    const { left, top, width, height } = p.box;
    change(
      p.instrument === "square"
        ? { ...own.current, ...svAt(x - left, y - top, width, height) }
        : { ...own.current, h: hueAt(x - left, width) },
    );
  };
  const startDrag = useDrag({
    threshold: 0,
    onStart: (press) => {
      setDragging(true);
      pickAt(press.x, press.y);
    },
    onMove: ({ event }) => pickAt(event.clientX, event.clientY),
    onEnd: () => setDragging(false),
  });
  const press = (e: React.PointerEvent<HTMLElement>, instrument: Instrument) => {
    if (e.button !== 0) return;
    e.preventDefault();
    pressed.current = { instrument, box: e.currentTarget.getBoundingClientRect() };
    startDrag(e);
  };

  const applyHex = (text: string) => {
    const hex = normalizeHex(text);
    if (hex) change(hexToHsv(hex));
  };
  const hexSettled = useRef(false);
  const digits = result.slice(1);

  return (
    <FloatingPortal>
      <div
        ref={setPanel}
        className={styles.panel}
        style={floatingStyles}
        data-testid="color-picker"
        {...getFloatingProps()}
      >
        <div
          className={styles.square}
          style={{ backgroundColor: hsvToHex({ h: hsv.h, s: 1, v: 1 }) }}
          onPointerDown={(e) => press(e, "square")}
          data-testid="color-square"
        >
          <div className={styles.whiteWash} />
          <div className={styles.blackWash} />
          <div
            className={styles.squareHandle}
            style={{
              left: `${hsv.s * 100}%`,
              top: `${(1 - hsv.v) * 100}%`,
              backgroundColor: result,
            }}
          />
        </div>
        <div className={styles.hue} onPointerDown={(e) => press(e, "hue")} data-testid="color-hue">
          <div className={styles.hueHandle} style={{ left: `${(hsv.h / HUE_MAX) * 100}%` }} />
        </div>
        <div className={styles.hexRow}>
          <div className={styles.result} style={{ backgroundColor: result }} />
          <label className={styles.hexLabel}>
            {t("Hex")}
            <input
              className={styles.hexInput}
              value={hexDraft ?? digits}
              maxLength={7}
              spellCheck={false}
              onFocus={(e) => {
                hexSettled.current = false;
                setHexDraft(digits);
                e.currentTarget.select();
              }}
              onChange={(e) => setHexDraft(e.target.value)}
              onBlur={(e) => {
                if (!hexSettled.current) applyHex(e.currentTarget.value);
                hexSettled.current = false;
                setHexDraft(null);
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  hexSettled.current = true;
                  applyHex(e.currentTarget.value);
                  e.currentTarget.blur();
                } else if (e.key === "Escape" && hexDraft !== null && hexDraft !== digits) {
                  // The first Escape drops the edit; the next one closes the panel.
                  e.stopPropagation();
                  hexSettled.current = true;
                  e.currentTarget.blur();
                }
              }}
            />
          </label>
        </div>
        {presets && presets.length > 0 && (
          <div className={styles.presets}>
            {presets.map((preset) => {
              const hex = normalizeHex(preset.hex);
              return (
                <button
                  key={preset.hex}
                  type="button"
                  className={hex === result ? `${styles.preset} ${styles.chosen}` : styles.preset}
                  style={{ backgroundColor: hex ?? undefined }}
                  title={preset.name ?? hex ?? undefined}
                  aria-label={preset.name ?? hex ?? undefined}
                  aria-pressed={hex === result}
                  onClick={() => hex && change(hexToHsv(hex))}
                />
              );
            })}
          </div>
        )}
      </div>
    </FloatingPortal>
  );
}
