import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { sizeTokens } from "./sizes";

const ui = path.resolve(__dirname, "../..");
const theme = readFileSync(path.join(ui, "editor/theme/theme.css"), "utf8");
const sheets = ["editor", "render", "e2e"]
  .flatMap((dir) =>
    readdirSync(path.join(ui, dir), { recursive: true, encoding: "utf8" }).map((f) =>
      path.join(dir, f),
    ),
  )
  .filter((f) => f.endsWith(".css") && !f.endsWith("theme/theme.css"));

describe("theme tokens", () => {
  it("style sheets take corner radii only from the theme's tokens", () => {
    const literal = sheets.flatMap((file) =>
      [...readFileSync(path.join(ui, file), "utf8").matchAll(/radius:\s*([^;]+);/g)]
        .map((m) => m[1]!.trim())
        .filter((value) => !/^(var\(--[\w-]+\)\s*)+$/.test(value) && value !== "inherit")
        .map((value) => `${file}: ${value}`),
    );
    expect(literal).toEqual([]);
  });

  it("the frame's sizes are defined once, in sizes.ts", () => {
    for (const name of Object.keys(sizeTokens)) expect(theme).not.toMatch(`${name}:`);
    const used = new Set(
      sheets.flatMap((file) =>
        [...readFileSync(path.join(ui, file), "utf8").matchAll(/var\((--[\w-]+)/g)].map(
          (m) => m[1]!,
        ),
      ),
    );
    const defined = new Set([
      ...[...theme.matchAll(/(--[\w-]+):/g)].map((m) => m[1]!),
      ...Object.keys(sizeTokens),
    ]);
    // Custom properties a sheet sets for itself (a panel's own --icon-button-size, say) count too.
    for (const file of sheets)
      for (const m of readFileSync(path.join(ui, file), "utf8").matchAll(/(--[\w-]+):/g))
        defined.add(m[1]!);
    // Radix sets its own properties on the elements it places.
    const undefinedHere = [...used].filter((n) => !defined.has(n) && !n.startsWith("--radix-"));
    expect(undefinedHere).toEqual([]);
  });
});
