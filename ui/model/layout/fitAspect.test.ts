import { describe, expect, it } from "vitest";
import { fitAspect } from "./fitAspect";

describe("fitAspect", () => {
  it.each([
    [
      "a wide area is limited by its height",
      1000,
      400,
      16 / 9,
      { width: 400 * (16 / 9), height: 400 },
    ],
    ["a tall area is limited by its width", 320, 900, 16 / 9, { width: 320, height: 180 }],
    ["an exact fit fills the area", 1600, 900, 16 / 9, { width: 1600, height: 900 }],
    ["a portrait aspect in a square", 500, 500, 9 / 16, { width: 500 * (9 / 16), height: 500 }],
  ])("%s", (_name, w, h, aspect, box) => {
    const got = fitAspect(w, h, aspect)!;
    expect(got.width).toBeCloseTo(box.width, 9);
    expect(got.height).toBeCloseTo(box.height, 9);
    expect(got.width).toBeLessThanOrEqual(w + 1e-9);
    expect(got.height).toBeLessThanOrEqual(h + 1e-9);
  });

  it.each([
    [0, 400, 1.5],
    [400, 0, 1.5],
    [0, 0, 1.5],
    [-10, 400, 1.5],
    [400, 400, 0],
    [400, 400, Number.NaN],
  ])("ignores an area %d × %d or aspect %d without size", (w, h, aspect) => {
    expect(fitAspect(w, h, aspect)).toBeNull();
  });
});
