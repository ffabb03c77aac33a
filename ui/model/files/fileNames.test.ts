import { describe, expect, it } from "vitest";
import { safeBaseName } from "./fileNames";

describe("safeBaseName", () => {
  it.each([
    ["an ordinary name stays", "Lançamento v2", "Lançamento v2"],
    ["dots inside a name stay", "app.v1..final", "app.v1..final"],
    ["climbing parts are dropped", "../../escape/x", "escape-x"],
    ["a folder becomes part of the name", "Cliente/Teaser", "Cliente-Teaser"],
    ["backslashes too", "..\\..\\win\\x", "win-x"],
    ["an absolute path", "/etc/passwd", "etc-passwd"],
    ["current-folder parts", "./a/./b", "a-b"],
    ["separators only", "//", "Fallback"],
    ["climbing only", "../..", "Fallback"],
    ["empty", "", "Fallback"],
  ])("%s", (_name, input, expected) => {
    expect(safeBaseName(input, "Fallback")).toBe(expected);
  });
});
