/**
 * React binding of the interface language: views read the language through these hooks
 * and are redrawn when it changes.
 */
import { useCallback } from "react";
import { translateTo, type TranslateFn, type TranslateParams } from "../model/i18n";
import { useLanguageStore } from "../bindings/stores";

/** The language store as a hook, with the store's `getState`, `setState` and `subscribe`. */
export { useLanguageStore };

/** A translate function bound to the current language. */
export function useTranslate(): TranslateFn {
  const idioma = useLanguageStore((s) => s.idioma);
  return useCallback(
    (text: string, params?: TranslateParams) => translateTo(idioma, text, params),
    [idioma],
  );
}
