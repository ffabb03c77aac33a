/** Interface languages, in the order the language switch shows them. */
export type Idioma = "pt" | "en";

export interface Language {
  valor: Idioma;
  nome: string;
  locale: string;
}

export const languages: readonly Language[] = [
  { valor: "pt", nome: "Português", locale: "pt-BR" },
  { valor: "en", nome: "English", locale: "en-US" },
];

export const LANGUAGE_STORAGE_KEY = "pravelin.idioma";

/** Locale of a language for numbers, dates and times; pt-BR when not found. */
export function localeOf(idioma: string): string {
  return languages.find((l) => l.valor === idioma)?.locale ?? "pt-BR";
}

/** Minimal view of the webview's local storage. */
export interface LanguageStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/**
 * The language to start with: a remembered "pt" or "en" wins; otherwise the platform's
 * language tag decides (Portuguese of any region gives "pt", anything else "en"), and
 * with no tag at all the interface stays Portuguese.
 */
export function initialLanguage(
  storage: LanguageStorage | undefined,
  platformLanguage: string | undefined,
): Idioma {
  try {
    const stored = storage?.getItem(LANGUAGE_STORAGE_KEY);
    if (stored === "pt" || stored === "en") return stored;
  } catch {
    // Storage that cannot be read counts as nothing remembered.
  }
  const tag = (platformLanguage || "pt").toLowerCase();
  return tag.startsWith("pt") ? "pt" : "en";
}
