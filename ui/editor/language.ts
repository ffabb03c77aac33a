/**
 * React binding of the interface language: views read the language through these hooks
 * and are redrawn when it changes.
 */
import { useCallback } from "react";
import { useStore } from "zustand";
import {
  languageStore,
  translateTo,
  type LanguageState,
  type TranslateFn,
  type TranslateParams,
} from "../model/i18n";

function useLanguage<T = LanguageState>(selector?: (state: LanguageState) => T): T {
  return useStore(languageStore, selector ?? ((s) => s as unknown as T));
}

/** The language store as a hook, with the store's `getState`, `setState` and `subscribe`. */
export const useLanguageStore = Object.assign(useLanguage, languageStore);

/** A translate function bound to the current language. */
export function useTranslate(): TranslateFn {
  const idioma = useLanguageStore((s) => s.idioma);
  return useCallback(
    (text: string, params?: TranslateParams) => translateTo(idioma, text, params),
    [idioma],
  );
}
