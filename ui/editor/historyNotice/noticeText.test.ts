import { describe, expect, it } from "vitest";
import { englishDictionary, translateTo, type TranslateFn } from "../../model/i18n";
import { actions, NOT_UNDOABLE } from "../actions";
import { noticeText } from "./noticeText";

const en: TranslateFn = (text, params) => translateTo("en", text, params);
const pt: TranslateFn = (text, params) => translateTo("pt", text, params);

describe("the undo notice", () => {
  it.each([
    ["undo", "mover device", pt, "Desfeito: mover device"],
    ["undo", "mover device", en, "Undone: move device"],
    ["redo", "fundo", en, "Redone: background"],
    // A kind and a name with no entry of their own are translated part by part.
    ["undo", "easing: Segurar", en, "Undone: easing: Hold"],
    // A label from somewhere that has no English text still names the step.
    ["redo", "algo novo", en, "Redone: algo novo"],
  ] as const)("%s of %s", (kind, label, t, shown) => {
    expect(noticeText({ kind, label }, t)).toBe(shown);
  });

  it("has an English name for every step the action table records", () => {
    const labels = actions.flatMap((a) => (a.history === NOT_UNDOABLE ? [] : [a.history]));
    expect(labels.filter((l) => !englishDictionary.has(l))).toEqual([]);
  });
});
