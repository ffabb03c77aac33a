/**
 * The interface language: a small observable store remembered in local storage. Views
 * subscribe through the hook in the editor; code outside views reads it through `translate`.
 */
import { createStore, type StoreApi } from "zustand/vanilla";
import {
  initialLanguage,
  LANGUAGE_STORAGE_KEY,
  type Idioma,
  type LanguageStorage,
} from "./languages";

export interface LanguageState {
  idioma: Idioma;
  definirIdioma: (idioma: Idioma) => void;
}

function browserStorage(): LanguageStorage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

function platformLanguage(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}

export function createLanguageStore(
  storage: LanguageStorage | undefined = browserStorage(),
  platform: string | undefined = platformLanguage(),
): StoreApi<LanguageState> {
  return createStore<LanguageState>()((set) => ({
    idioma: initialLanguage(storage, platform),
    definirIdioma: (idioma) => {
      try {
        storage?.setItem(LANGUAGE_STORAGE_KEY, idioma);
      } catch {
        // The choice still applies for this session when it cannot be remembered.
      }
      set({ idioma });
    },
  }));
}

/** The application's language store (vanilla; the editor binds it to React). */
export const languageStore: StoreApi<LanguageState> = createLanguageStore();
