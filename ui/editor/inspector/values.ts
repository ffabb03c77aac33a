/** Conversions between what the panels show and what the project stores. */

export const LIGHT_SIZE_MIN = 0.15;
export const LIGHT_SIZE_MAX = 3;

/** A light's size typed or dragged as a percentage, stored within 0.15 … 3. */
export function lightSizeFromPercent(percent: number): number {
  return Math.min(LIGHT_SIZE_MAX, Math.max(LIGHT_SIZE_MIN, percent / 100));
}

/** The lid buttons: closed, half open, open. */
export const LID_STOPS = [
  { label: "Fechada", value: 0 },
  { label: "Meia", value: 0.5 },
  { label: "Aberta", value: 1 },
] as const;

/** The lid button that matches the value (within 0.01), if any. */
export function lidStopAt(value: number): number | undefined {
  return LID_STOPS.find((s) => Math.abs(s.value - value) <= 0.01)?.value;
}

/** Two colours are the same when their hex texts match in any case. */
export const sameColor = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
