export {
  languages,
  localeOf,
  initialLanguage,
  LANGUAGE_STORAGE_KEY,
  type Idioma,
  type Language,
  type LanguageStorage,
} from "./languages";
export { createLanguageStore, languageStore, type LanguageState } from "./store";
export {
  currentLocale,
  decimalSeparator,
  decimalSeparatorFor,
  fillPlaceholders,
  formatNumber,
  translate,
  translateMessage,
  translateTo,
  type TranslateFn,
  type TranslateParams,
} from "./translate";
export { englishDictionary, dictionaryGroups } from "./dictionary";
