import { describe, expect, it } from "vitest";
import { exportBaseName } from "./formats";
import { pngEntryName } from "./pngSequence";

describe("exported file names", () => {
  it.each([
    ["Demo", "Demo", "Demo_00.png"],
    ["../../escape/x", "escape-x", "escape-x_00.png"],
    ["Cliente/Teaser", "Cliente-Teaser", "Cliente-Teaser_00.png"],
    ["..", "Pravelin", "Pravelin_00.png"],
    ["", "Pravelin", "Pravelin_00.png"],
  ])("a project named %j exports as %j, frames at the archive's root", (name, base, entry) => {
    expect(exportBaseName({ name })).toBe(base);
    expect(pngEntryName(exportBaseName({ name }), 0, 10)).toBe(entry);
  });
});
