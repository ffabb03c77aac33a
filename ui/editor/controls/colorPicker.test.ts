import { describe, expect, it } from "vitest";
import { hexToHsv, hsvToHex, hueAt, HUE_MAX, normalizeHex, svAt } from "./hsv";
import { placePicker, PICKER_WIDTH } from "./pickerPlacement";

describe("HSV conversion", () => {
  it.each<[string, number, number, number]>([
    ["#FF0000", 0, 1, 1],
    ["#00FF00", 120, 1, 1],
    ["#0000FF", 240, 1, 1],
    ["#FFFF00", 60, 1, 1],
    ["#FF00FF", 300, 1, 1],
    // Red with a touch of blue: the negative hue wraps to just under 360.
    ["#FF0001", 360 - 60 / 255, 1, 1],
    // Greys have no chroma, so no hue and no saturation.
    ["#808080", 0, 0, 128 / 255],
    ["#FFFFFF", 0, 0, 1],
    // Black: max is 0, so saturation is 0 rather than a division by zero.
    ["#000000", 0, 0, 0],
    ["#336699", 210, 2 / 3, 0.6],
  ])("%s is h %d s %d v %d", (hex, h, s, v) => {
    const hsv = hexToHsv(hex);
    expect(hsv.h).toBeCloseTo(h, 9);
    expect(hsv.s).toBeCloseTo(s, 9);
    expect(hsv.v).toBeCloseTo(v, 9);
  });

  it.each<[number, number, number, string]>([
    [0, 1, 1, "#FF0000"],
    [120, 1, 1, "#00FF00"],
    [240, 1, 1, "#0000FF"],
    [HUE_MAX, 1, 1, "#FF0000"],
    [360, 1, 1, "#FF0000"],
    [-60, 1, 1, "#FF00FF"],
    [200, 0, 0.5, "#808080"],
    [77, 1, 0, "#000000"],
    [30, 0.5, 1, "#FFBF80"],
  ])("h %d s %d v %d is %s", (h, s, v, hex) => {
    expect(hsvToHex({ h, s, v })).toBe(hex);
  });

  it("brings every sampled colour back unchanged, in upper case", () => {
    const misses: string[] = [];
    for (let r = 0; r < 256; r += 15)
      for (let g = 0; g < 256; g += 17)
        for (let b = 0; b < 256; b += 5) {
          const hex = `#${[r, g, b].map((c) => c.toString(16).padStart(2, "0")).join("")}`;
          if (hsvToHex(hexToHsv(hex)) !== hex.toUpperCase()) misses.push(hex);
        }
    expect(misses).toEqual([]);
  });

  it("reads the hex field only with six hexadecimal digits", () => {
    expect(normalizeHex("ff8800")).toBe("#FF8800");
    expect(normalizeHex(" #a1B2c3 ")).toBe("#A1B2C3");
    expect(["fff", "ff88000", "gg0000", "", "##ff0000"].map(normalizeHex)).toEqual(
      Array(5).fill(null),
    );
  });

  it("maps the square and the strip, clamped at their edges", () => {
    expect(svAt(50, 45, 200, 180)).toEqual({ s: 0.25, v: 0.75 });
    expect(svAt(-10, 999, 200, 180)).toEqual({ s: 0, v: 0 });
    expect(svAt(999, -10, 200, 180)).toEqual({ s: 1, v: 1 });
    expect(hueAt(100, 200)).toBeCloseTo(HUE_MAX / 2, 9);
    expect(hueAt(500, 200)).toBe(HUE_MAX);
    expect(hueAt(-5, 200)).toBe(0);
  });
});

describe("colour picker placement", () => {
  const panel = 300;
  it.each<
    [string, { left: number; right: number; top: number }, number, { left: number; top: number }]
  >([
    [
      "left of the opener",
      { left: 900, right: 918, top: 200 },
      800,
      { left: 900 - PICKER_WIDTH - 10, top: 160 },
    ],
    [
      "exactly 8 px from the edge stays left",
      { left: 250, right: 268, top: 200 },
      800,
      { left: 8, top: 160 },
    ],
    [
      "flipped right near the left edge",
      { left: 249, right: 267, top: 200 },
      800,
      { left: 277, top: 160 },
    ],
    [
      "top kept 8 px below the window top",
      { left: 900, right: 918, top: 20 },
      800,
      { left: 658, top: 8 },
    ],
    [
      "bottom kept clear by 12 px",
      { left: 900, right: 918, top: 700 },
      800,
      { left: 658, top: 488 },
    ],
    [
      "a window too short keeps the top visible",
      { left: 900, right: 918, top: 100 },
      250,
      { left: 658, top: 8 },
    ],
  ])("%s", (_name, opener, windowHeight, place) => {
    expect(placePicker(opener, windowHeight, panel)).toEqual(place);
  });
});
