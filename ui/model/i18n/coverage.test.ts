import { describe, expect, it } from "vitest";
import {
  cameraGroups,
  deviceGroups,
  easingPresets,
  lightGroups,
  backgroundGroups,
} from "../animation";
import { brandLabels, modelColors, palettes } from "../catalog";
import { animPresets } from "../presets";
import { createLight, frameFormatGroups, frameFormats } from "../project";
import { englishDictionary } from "./index";

// Tables elsewhere in the model hold pt-BR labels that views pass through `translate`;
// a label missing from the dictionary would show up in Portuguese in the English interface.
describe("dictionary coverage of the model's labels", () => {
  const groups = [...cameraGroups, ...deviceGroups, ...lightGroups, ...backgroundGroups];
  it.each([
    ["frame formats", frameFormats.map((f) => f.label)],
    ["frame format groups", [...frameFormatGroups]],
    ["brand labels", brandLabels.filter((b) => b.value === "generico").map((b) => b.label)],
    ["default light names", [0, 1, 2, 3].map((n) => createLight(n, "id").name)],
    ["property groups", groups.map((g) => g.label)],
    ["property path labels", groups.flatMap((g) => g.pathLabels ?? []).filter((l) => l.length > 1)],
    ["easing presets", easingPresets.map((p) => p.label)],
    ["animation presets", animPresets.map((p) => p.name)],
    [
      "device colours",
      [...Object.values(palettes), ...Object.values(modelColors)]
        .flat()
        .map((c) => c.name)
        // Names the maker sells in English everywhere stay as they are.
        .filter(
          (n) =>
            !/^(\(PRODUCT\)RED|Morning Mist|Pine Green|Stellar Black|Just Black|Platinum|Matte Black|Ice Blue|Sandstone)$/.test(
              n,
            ),
        ),
    ],
  ])("%s", (_label, texts) => {
    expect(texts.length).toBeGreaterThan(0);
    expect(texts.filter((t) => !englishDictionary.has(t))).toEqual([]);
  });
});
