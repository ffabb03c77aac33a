import { expect, it } from "vitest";
import { renamedTo } from "./layerName";

it.each<[string, string, string | null]>([
  ["a new name", "Capa", "Capa"],
  ["spaces around it", "  Capa  ", "Capa"],
  ["an empty text", "", null],
  ["only spaces", "   ", null],
  ["the same name", "iPhone 17 Pro", null],
  ["a very long name, kept whole", "x".repeat(500), "x".repeat(500)],
])("renaming with %s", (_name, typed, expected) => {
  expect(renamedTo("iPhone 17 Pro", typed)).toBe(expected);
});
