import { englishDictionary } from "./dictionary";
import { localeOf, type Idioma } from "./languages";
import { languageStore } from "./store";

export type TranslateParams = Record<string, string | number | boolean | null | undefined>;
export type TranslateFn = (text: string, params?: TranslateParams) => string;

const PLACEHOLDER = /\{([\p{L}\p{N}_]+)\}/gu;

/**
 * Replaces every "{name}" that `params` has a member for; without params the text comes
 * back as is, and placeholders with no matching member stay as written.
 */
export function fillPlaceholders(text: string, params?: TranslateParams): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

/** Translation of a pt-BR text into a given language. */
export function translateTo(idioma: Idioma, text: string, params?: TranslateParams): string {
  const base = idioma === "pt" ? text : (englishDictionary.get(text) ?? text);
  return fillPlaceholders(base, params);
}

/** Translation into the current language at the moment of the call. */
export function translate(text: string, params?: TranslateParams): string {
  return translateTo(languageStore.getState().idioma, text, params);
}

let detailPatterns: [RegExp, string][] | null = null;

/** The dictionary's texts that carry "{}" where the desktop shell inserts a detail. */
function withDetails(): [RegExp, string][] {
  detailPatterns ??= [...englishDictionary]
    .filter(([pt]) => pt.includes("{}"))
    .map(([pt, en]) => {
      const parts = pt.split("{}").map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
      return [new RegExp(`^${parts.join("(.*?)")}$`, "s"), en];
    });
  return detailPatterns;
}

/**
 * A message of the desktop shell in `idioma`: a known text, or one with its details (paths,
 * the network's own reasons) kept as they are; an unknown message comes back as it is.
 */
export function translateMessage(
  text: string,
  idioma: Idioma = languageStore.getState().idioma,
): string {
  if (idioma === "pt") return text;
  const whole = englishDictionary.get(text);
  if (whole !== undefined) return whole;
  for (const [pattern, en] of withDetails()) {
    const match = pattern.exec(text);
    if (!match) continue;
    let detail = 1;
    return en.replace(/\{\}/g, () => match[detail++] ?? "");
  }
  return text;
}

export function currentLocale(): string {
  return localeOf(languageStore.getState().idioma);
}

const separators = new Map<string, string>();

export function decimalSeparatorFor(locale: string): string {
  let sep = separators.get(locale);
  if (sep === undefined) {
    sep = new Intl.NumberFormat(locale).format(1.5).replace(/\d/g, "");
    separators.set(locale, sep);
  }
  return sep;
}

/** Decimal separator of the current locale. */
export function decimalSeparator(): string {
  return decimalSeparatorFor(currentLocale());
}

/**
 * `n` with exactly `decimals` decimals, a trailing ".0" dropped, in the current locale's
 * decimal separator: (12.34, 1) → "12,3", (2, 1) → "2" in Portuguese.
 */
export function formatNumber(n: number, decimals = 1): string {
  let text = n.toFixed(decimals);
  // A small negative number that rounds to zero would otherwise read "-0".
  if (/^-0(\.0*)?$/.test(text)) text = text.slice(1);
  if (text.endsWith(".0")) text = text.slice(0, -2);
  return text.replace(".", decimalSeparator());
}
