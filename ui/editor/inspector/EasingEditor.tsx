import { useEffect, useRef, useState } from "react";
import { ArrowLeft, RotateCcw } from "lucide-react";
import { useEditorStore, useShallow } from "../../bindings/stores";
import {
  curvePath,
  curvePoints,
  easingPresets,
  matchPreset,
  segmentEasing,
  type EasingPresetId,
} from "../../model/animation";
import type { BezierPoints, Easing } from "../../model/animationTypes";
import { beginGesture, undoable, type Gesture } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import { useDrag } from "../../input/useDrag";
import { Select } from "../controls";
import { useTranslate } from "../language";
import {
  CURVE_MARGIN,
  CURVE_UNIT,
  CURVE_VIEW,
  formatBezierText,
  handleAt,
  parseBezierText,
  toDrawing,
} from "./easingText";
import css from "./EasingEditor.module.css";

const setEasing = (easing: Easing) => editorStore.getState().setSegmentEasing(easing);

/** The whole panel while a timeline segment is chosen: its easing as a preset, a curve, numbers. */
export function EasingEditor() {
  const t = useTranslate();
  // The segment's easing and whether its components disagree, as plain values.
  const segment = useEditorStore(
    useShallow((s) => {
      const found = s.easingTarget && segmentEasing(s.project, s.easingTarget);
      return found ? { easing: found.easing, misto: found.misto } : { easing: null, misto: false };
    }),
  );
  const back = () => editorStore.getState().setEasingTarget(null);

  return (
    <div className={css.editor} data-testid="easing-editor">
      <header className={css.header}>
        <button
          type="button"
          className={css.back}
          title={t("Voltar")}
          aria-label={t("Voltar")}
          onClick={back}
        >
          <ArrowLeft size={15} aria-hidden />
        </button>
        <span className={css.title}>{t("Easing")}</span>
        {segment.easing && (
          <button
            type="button"
            className={css.back}
            title={t("Voltar para linear")}
            aria-label={t("Voltar para linear")}
            onClick={() =>
              undoable(editorStore, "easing: linear", () => setEasing({ kind: "linear" }))
            }
          >
            <RotateCcw size={14} aria-hidden />
          </button>
        )}
      </header>
      {segment.easing ? (
        <div className={css.body}>
          {segment.misto && (
            <p className={css.note}>
              {t("Os componentes deste trecho têm easings diferentes. Escolher um iguala os três.")}
            </p>
          )}
          <PresetSelect easing={segment.easing} />
          <CurveEditor easing={segment.easing} />
          <BezierEntry easing={segment.easing} />
        </div>
      ) : (
        <p className={css.gone}>{t("Este trecho não existe mais.")}</p>
      )}
    </div>
  );
}

function CurveIcon({ easing }: { easing: Easing }) {
  return (
    <svg className={css.glyph} viewBox="-2 -2 18 18" aria-hidden>
      <path d={curvePath(easing, 14)} />
    </svg>
  );
}

function PresetSelect({ easing }: { easing: Easing }) {
  const t = useTranslate();
  const labelOf = (id: EasingPresetId) => easingPresets.find((p) => p.id === id)!.label;
  return (
    <Select<EasingPresetId>
      value={matchPreset(easing).id}
      title={t("Easing")}
      options={easingPresets.map((p) => ({
        value: p.id,
        label: t(p.label),
        icon: <CurveIcon easing={p.easing} />,
      }))}
      historyLabel={(id) => `easing: ${labelOf(id)}`}
      onChange={(id) => setEasing(easingPresets.find((p) => p.id === id)!.easing)}
    />
  );
}

type Handle = 0 | 1;

/** The curve in its unit square, with the two control handles to drag. */
function CurveEditor({ easing }: { easing: Easing }) {
  const svgRef = useRef<SVGSVGElement>(null);
  const points = curvePoints(easing);
  const gesture = useRef<{ handle: Handle; step: Gesture; from: BezierPoints } | null>(null);

  const moveTo = (clientX: number, clientY: number) => {
    const g = gesture.current;
    const box = svgRef.current?.getBoundingClientRect();
    if (!g || !box || box.width === 0) return;
    const scale = CURVE_VIEW / box.width;
    const at = handleAt((clientX - box.left) * scale, (clientY - box.top) * scale);
    const next: BezierPoints = [...g.from];
    next[g.handle * 2] = at.x;
    next[g.handle * 2 + 1] = at.y;
    g.from = next;
    g.step.apply((s) => s.setSegmentEasing({ kind: "bezier", bezier: next }));
  };
  const startDrag = useDrag({
    threshold: 0,
    onMove: ({ event }) => moveTo(event.clientX, event.clientY),
    onEnd: () => {
      gesture.current?.step.end();
      gesture.current = null;
    },
  });
  useEffect(() => () => gesture.current?.step.end(), []);

  const press = (handle: Handle) => (e: React.PointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    gesture.current = {
      handle,
      step: beginGesture(editorStore, "editar easing", { atPress: true }),
      from: curvePoints(easing),
    };
    startDrag(e);
  };

  const origin = toDrawing(0, 0);
  const end = toDrawing(1, 1);
  const p1 = toDrawing(points[0], points[1]);
  const p2 = toDrawing(points[2], points[3]);
  const inView = (p: { x: number; y: number }) => ({
    x: p.x,
    y: Math.min(CURVE_VIEW - 6, Math.max(6, p.y)),
  });
  const h1 = inView(p1);
  const h2 = inView(p2);
  return (
    <svg
      ref={svgRef}
      className={css.curve}
      viewBox={`0 0 ${CURVE_VIEW} ${CURVE_VIEW}`}
      data-testid="easing-curve"
    >
      <rect
        className={css.square}
        x={CURVE_MARGIN}
        y={CURVE_MARGIN}
        width={CURVE_UNIT}
        height={CURVE_UNIT}
      />
      <line className={css.bound} x1={0} x2={CURVE_VIEW} y1={origin.y} y2={origin.y} />
      <line className={css.bound} x1={0} x2={CURVE_VIEW} y1={end.y} y2={end.y} />
      <line className={css.arm} x1={origin.x} y1={origin.y} x2={h1.x} y2={h1.y} />
      <line className={css.arm} x1={end.x} y1={end.y} x2={h2.x} y2={h2.y} />
      <path
        className={css.path}
        d={`M${origin.x} ${origin.y} C ${p1.x} ${p1.y}, ${p2.x} ${p2.y}, ${end.x} ${end.y}`}
      />
      <circle className={css.anchor} cx={origin.x} cy={origin.y} r={3} />
      <circle className={css.anchor} cx={end.x} cy={end.y} r={3} />
      {([h1, h2] as const).map((h, i) => (
        <g
          key={i}
          className={css.handle}
          onPointerDown={press(i as Handle)}
          data-testid={`easing-handle-${i + 1}`}
        >
          <circle className={css.hit} cx={h.x} cy={h.y} r={12} />
          <circle className={css.knob} cx={h.x} cy={h.y} r={5} />
        </g>
      ))}
    </svg>
  );
}

/** The four numbers as text; a text that is not a curve is dropped and the curve's text returns. */
function BezierEntry({ easing }: { easing: Easing }) {
  const t = useTranslate();
  const shown = formatBezierText(curvePoints(easing));
  const [draft, setDraft] = useState<string | null>(null);
  const settled = useRef(false);
  const apply = (text: string) => {
    const bezier = parseBezierText(text);
    if (bezier)
      undoable(editorStore, "easing por número", () => setEasing({ kind: "bezier", bezier }));
  };
  return (
    <input
      className={css.numbers}
      value={draft ?? shown}
      spellCheck={false}
      aria-label={t("Bézier personalizada")}
      data-testid="easing-numbers"
      onFocus={() => {
        settled.current = false;
        setDraft(shown);
      }}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={(e) => {
        if (!settled.current) apply(e.currentTarget.value);
        settled.current = false;
        setDraft(null);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          settled.current = true;
          apply(e.currentTarget.value);
          e.currentTarget.blur();
        } else if (e.key === "Escape") {
          e.stopPropagation();
          settled.current = true;
          e.currentTarget.blur();
        }
      }}
    />
  );
}
