import { describe, expect, it } from "vitest";
import { frameFormats } from "../../model/project";
import { englishDictionary } from "../../model/i18n";
import { formatLabel, formatShortLabel, formatThumb } from "./frameFormats";

describe("frame-format picker", () => {
  it.each([
    ["16:9", "Tela 16:9", "Tela", 76, 42.75],
    ["4:3", "Tela 4:3", "Tela", 64, 48],
    ["21:9", "Cinema 21:9", "Cinema", 76, 76 * (1080 / 2560)],
    ["1:1", "Quadrado", "Quadrado", 48, 48],
    ["9:16", "Story", "Story", 27, 48],
    ["3:4", "Retrato 3:4", "Retrato", 36, 48],
  ])("%s: label %s, short %s, drawn %d × %d", (key, label, short, w, h) => {
    const format = frameFormats.find((f) => f.key === key)!;
    expect(formatLabel(key)).toBe(label);
    expect(formatShortLabel(label)).toBe(short);
    const thumb = formatThumb(format);
    expect(thumb.width).toBeCloseTo(w, 9);
    expect(thumb.height).toBeCloseTo(h, 9);
    expect(englishDictionary.has(short)).toBe(true);
  });

  it("has no label for a ratio outside the list", () => {
    expect(formatLabel("custom")).toBeNull();
    expect(formatLabel("5:4")).toBeNull();
  });
});
