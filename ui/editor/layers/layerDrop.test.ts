import { describe, expect, it } from "vitest";
import { layerDropIndex } from "./layerDrop";

describe("layer row drop", () => {
  it.each([
    // from, onto, below → new index (null: no change)
    [0, 1, true, 1], // first row below the second: one place back
    [0, 1, false, null], // first row above the second: where it already is
    [0, 0, true, null], // onto itself
    [2, 2, false, null],
    [1, 0, true, null], // second row below the first: unchanged
    [2, 0, false, 0], // to the very front
    [0, 3, true, 3], // to the very back of four
    [3, 1, true, 2],
    [1, 3, false, 2],
  ])("row %i dropped on row %i (below: %s) → %s", (from, onto, below, expected) => {
    expect(layerDropIndex(from, onto, below)).toBe(expected);
  });
});
