/**
 * The English dictionary: pt-BR text → English, kept in groups by area and merged in
 * this order, a later group's entry replacing an earlier one's for the same text.
 */
import { inspectorTexts } from "./inspector";
import { editorTexts } from "./editor";
import { exportTexts } from "./export";
import { homeTexts } from "./home";
import { errorTexts } from "./errors";
import { arrangeTexts } from "./arrange";
import { historyTexts } from "./history";

export const dictionaryGroups: ReadonlyArray<readonly [string, Readonly<Record<string, string>>]> =
  [
    ["inspector", inspectorTexts],
    ["editor", editorTexts],
    ["export", exportTexts],
    ["home", homeTexts],
    ["errors", errorTexts],
    ["arrange", arrangeTexts],
    ["history", historyTexts],
  ];

export const englishDictionary: ReadonlyMap<string, string> = new Map(
  dictionaryGroups.flatMap(([, texts]) => Object.entries(texts)),
);
