/**
 * How a number field writes its value and reads what was typed. Pure, so the rules can be
 * checked without a page.
 */

/**
 * `value` with at most `precision` decimals: trailing zeros and a bare decimal point dropped,
 * the decimal point written as `separator`, then the suffix. 12.50 with 2 decimals and "%"
 * reads "12,5%" in Portuguese.
 */
export function formatFieldValue(
  value: number,
  precision: number,
  separator: string,
  suffix = "",
): string {
  let text = value.toFixed(Math.max(0, precision));
  if (text.includes(".")) text = text.replace(/0+$/, "").replace(/\.$/, "");
  // A small negative number rounded to nothing would otherwise read "-0".
  if (text === "-0") text = "0";
  return text.replace(".", separator) + suffix;
}

/**
 * The number in a typed text, or null when it holds none. A comma counts as the decimal point
 * in every language; a trailing copy of the field's suffix is ignored.
 */
export function parseFieldText(text: string, suffix = ""): number | null {
  let body = text.trim();
  if (suffix && body.endsWith(suffix.trim())) body = body.slice(0, -suffix.trim().length).trim();
  if (body === "") return null;
  const n = Number(body.replace(",", "."));
  return Number.isFinite(n) ? n : null;
}

/** `value` kept within the bounds that are given. */
export function clampValue(value: number, min?: number, max?: number): number {
  if (min !== undefined && value < min) return min;
  if (max !== undefined && value > max) return max;
  return value;
}
