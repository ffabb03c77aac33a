/**
 * Easing curves: the exact shape of every keyframe segment, the cubic-bezier solver behind
 * custom curves, the named easing table the easing editor lists, and the small curve glyphs.
 */
import type { BezierPoints, Easing, EasingKind } from "../animationTypes";

/** The handles a custom curve starts from, which is also the CSS "ease" curve. */
export const DEFAULT_BEZIER: BezierPoints = [0.25, 0.1, 0.25, 1];

const SOLVER_EPSILON = 0.000001;

/**
 * Y of the CSS cubic-bezier timing curve from (0, 0) to (1, 1) at horizontal position `x`.
 * Newton's method converges in a few rounds on ordinary curves; bisection catches the flat spots.
 */
export function solveCubicBezier(
  x: number,
  x1: number,
  y1: number,
  x2: number,
  y2: number,
): number {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const cx = 3 * x1;
  const bx = 3 * (x2 - x1) - cx;
  const ax = 1 - cx - bx;
  const cy = 3 * y1;
  const by = 3 * (y2 - y1) - cy;
  const ay = 1 - cy - by;

  let u = x;
  let solved = false;
  for (let round = 0; round < 8; round++) {
    const err = ((ax * u + bx) * u + cx) * u - x;
    if (Math.abs(err) < SOLVER_EPSILON) {
      solved = true;
      break;
    }
    const slope = (3 * ax * u + 2 * bx) * u + cx;
    if (Math.abs(slope) < SOLVER_EPSILON) break;
    u -= err / slope;
  }

  if (!solved) {
    let lo = 0;
    let hi = 1;
    u = x;
    for (let round = 0; round < 20; round++) {
      const v = ((ax * u + bx) * u + cx) * u;
      if (Math.abs(v - x) < SOLVER_EPSILON) break;
      if (v > x) hi = u;
      else lo = u;
      u = (lo + hi) / 2;
    }
  }
  return ((ay * u + by) * u + cy) * u;
}

/** Eased progress for linear progress `p` in [0, 1]; back curves may leave [0, 1]. */
export function applyEasing(p: number, easing: Pick<Easing, "kind"> & Partial<Easing>): number {
  switch (easing.kind) {
    case "hold":
      return p >= 1 ? 1 : 0;
    case "linear":
      return p;
    case "easeIn":
      return p * p * p;
    case "easeOut": {
      const q = 1 - p;
      return 1 - q * q * q;
    }
    case "easeInOut": {
      if (p < 0.5) return 4 * p * p * p;
      const q = -2 * p + 2;
      return 1 - (q * q * q) / 2;
    }
    case "bezier": {
      const b = easing.bezier ?? DEFAULT_BEZIER;
      return solveCubicBezier(p, b[0], b[1], b[2], b[3]);
    }
    default:
      // A kind this version does not know (a newer file) moves straight.
      return p;
  }
}

export type EasingPresetId =
  | "hold"
  | "linear"
  | "easeIn"
  | "easeOut"
  | "easeInOut"
  | "backIn"
  | "backOut"
  | "backInOut"
  | "bezier";

export interface EasingPreset {
  id: EasingPresetId;
  /** pt-BR, translated on display. */
  label: string;
  easing: Easing;
}

/** The named easings in the order the easing editor lists them; the last row is the custom curve. */
export const easingPresets: readonly EasingPreset[] = [
  { id: "hold", label: "Segurar", easing: { kind: "hold" } },
  { id: "linear", label: "Linear", easing: { kind: "linear" } },
  { id: "easeIn", label: "Entrada suave", easing: { kind: "easeIn" } },
  { id: "easeOut", label: "Saída suave", easing: { kind: "easeOut" } },
  { id: "easeInOut", label: "Entrada e saída suaves", easing: { kind: "easeInOut" } },
  {
    id: "backIn",
    label: "Entrada suave com recuo",
    easing: { kind: "bezier", bezier: [0.36, 0, 0.66, -0.56] },
  },
  {
    id: "backOut",
    label: "Saída suave com recuo",
    easing: { kind: "bezier", bezier: [0.34, 1.56, 0.64, 1] },
  },
  {
    id: "backInOut",
    label: "Entrada e saída suaves com recuo",
    easing: { kind: "bezier", bezier: [0.68, -0.6, 0.32, 1.6] },
  },
  {
    id: "bezier",
    label: "Bézier personalizada",
    easing: { kind: "bezier", bezier: DEFAULT_BEZIER },
  },
];

const CURVE_POINTS: Record<Exclude<EasingKind, "bezier">, BezierPoints> = {
  hold: [1, 0, 1, 0],
  linear: [0, 0, 1, 1],
  easeIn: [0.32, 0, 0.67, 0],
  easeOut: [0.33, 1, 0.68, 1],
  easeInOut: [0.65, 0, 0.35, 1],
};

/**
 * Control points that draw an easing's glyph and seed the curve editor's handles.
 * The named kinds only look like these curves; evaluation uses their exact formulas.
 */
export function curvePoints(easing: Easing): BezierPoints {
  if (easing.kind === "bezier") return [...(easing.bezier ?? DEFAULT_BEZIER)];
  return [...(CURVE_POINTS[easing.kind] ?? CURVE_POINTS.linear)];
}

function sameBezier(a: readonly number[] | undefined, b: readonly number[] | undefined): boolean {
  if (!a || !b) return a === b;
  if (a.length !== b.length) return false;
  return a.every((v, i) => Math.abs(v - b[i]) <= 0.0001);
}

/** The named easing an easing corresponds to; anything unnamed is the custom curve (last row). */
export function matchPreset(easing: Easing): EasingPreset {
  const found = easingPresets.find(
    (preset) =>
      preset.easing.kind === easing.kind &&
      (easing.kind !== "bezier" || sameBezier(preset.easing.bezier, easing.bezier)),
  );
  return found ?? easingPresets[easingPresets.length - 1];
}

/** Two easings are the same when kind and every bezier value match (absent equals absent). */
export function sameEasing(a: Easing, b: Easing): boolean {
  if (a.kind !== b.kind) return false;
  if (!a.bezier || !b.bezier) return a.bezier === b.bezier;
  return a.bezier.length === b.bezier.length && a.bezier.every((v, i) => v === b.bezier![i]);
}

/** Shortest decimal form of a number for SVG path data ("0.5", "12", "-0.56"). */
function svgNumber(n: number): string {
  const rounded = Math.round(n * 1e6) / 1e6;
  return String(Object.is(rounded, -0) ? 0 : rounded);
}

/** SVG path data for an easing glyph of size `s`, with y pointing down as on screen. */
export function curvePath(easing: Easing, s: number): string {
  const [x1, y1, x2, y2] = curvePoints(easing);
  const n = svgNumber;
  return `M0 ${n(s)} C ${n(x1 * s)} ${n(s - y1 * s)}, ${n(x2 * s)} ${n(s - y2 * s)}, ${n(s)} 0`;
}
