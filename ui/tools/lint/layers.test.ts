// The lint rules that keep the layers apart, tried on imports as they are written in real files:
// nested folders, relative paths that climb more than one level, React through zustand.
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const eslint = new ESLint({ cwd: new URL("../..", import.meta.url).pathname });

async function ruleIds(filePath: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath });
  return result.messages.map((m) => m.ruleId ?? m.message);
}

// The first lint of a run loads every plugin and parser, which takes seconds on a busy machine.
describe("layering rules", { timeout: 60_000 }, () => {
  it.each([
    ["model/animation/x.ts", `import "../../render/registry";`, "import-x/no-restricted-paths"],
    ["model/files/x.ts", `import "../../editor/language";`, "import-x/no-restricted-paths"],
    ["model/x.ts", `import "../export/formats";`, "import-x/no-restricted-paths"],
    ["model/x.ts", `import "../bindings/stores";`, "import-x/no-restricted-paths"],
    ["model/x.ts", `import { useStore } from "zustand";\nuseStore;`, "no-restricted-imports"],
    ["model/x.ts", `import { useState } from "react";\nuseState;`, "no-restricted-imports"],
    ["render/scene/x.ts", `import "../../editor/language";`, "import-x/no-restricted-paths"],
    ["export/x.ts", `import "../editor/startup";`, "import-x/no-restricted-paths"],
    ["render/x.ts", `import "../export/formats";`, "import-x/no-restricted-paths"],
    ["render/sites/x.ts", `import "../../export/frameLoop";`, "import-x/no-restricted-paths"],
    ["export/x.ts", `import "../bindings/stores";`, "import-x/no-restricted-paths"],
    ["render/scene/x.ts", `import "../viewport/interaction";`, "import-x/no-restricted-paths"],
    [
      "model/x.ts",
      `import { Mesh } from "three";\nMesh;`,
      "@typescript-eslint/no-restricted-imports",
    ],
    [
      "model/x.ts",
      `import type { Object3D } from "three";\nexport type O = Object3D;`,
      "@typescript-eslint/no-restricted-imports",
    ],
    ["model/x.ts", `import "three/addons/loaders/GLTFLoader.js";`, "no-restricted-imports"],
    ["model/x.ts", `export const w = document.body.clientWidth;`, "no-restricted-globals"],
    ["model/x.ts", `export const r = requestAnimationFrame(() => {});`, "no-restricted-globals"],
    // Stores meet React only through bindings/.
    ["editor/x.tsx", `import { useStore } from "zustand";\nuseStore;`, "no-restricted-imports"],
    ["render/x.ts", `import { create } from "zustand";\ncreate;`, "no-restricted-imports"],
    [
      "editor/x.tsx",
      `import { useShallow } from "zustand/react/shallow";\nuseShallow;`,
      "no-restricted-imports",
    ],
    // Only the edits module records history steps.
    ["editor/inspector/x.ts", `import "../../model/stores/commit";`, "no-restricted-imports"],
    ["model/stores/slices/x.ts", `import "../commit";`, "no-restricted-imports"],
    ["model/stores/x.ts", `import "./commit";`, "no-restricted-imports"],
    ["model/x.ts", `import "./stores/commit.ts";`, "no-restricted-imports"],
    // Another panel is reached through its index only.
    ["editor/layers/x.tsx", `import "../actions/useAction";`, "no-restricted-imports"],
    ["editor/App.tsx", `import "./timeline/Timeline";`, "no-restricted-imports"],
  ])("%s may not `%s`", async (file, code, rule) => {
    expect(await ruleIds(file, code)).toContain(rule);
  });

  it.each([
    ["model/x.ts", `import { createStore } from "zustand/vanilla";\nexport const s = createStore;`],
    ["render/scene/x.ts", `import "../../model/project";`],
    ["editor/home/x.ts", `import "../../render/registry";\nimport "../../export/formats";`],
    ["export/x.ts", `import "../render/frameRenderer";`],
    ["render/viewport/x.ts", `import "../scene/SceneRoot";`],
    [
      "model/x.ts",
      `import { Quaternion, Vector3 } from "three";\nexport const q = [Quaternion, Vector3];`,
    ],
    ["model/edits.ts", `import "./stores/commit";`],
    ["bindings/x.ts", `import { useStore } from "zustand";\nexport const s = useStore;`],
    ["editor/layers/x.tsx", `import "../actions";\nimport "./rowModel";`],
    ["editor/App.tsx", `import "./timeline";`],
  ])("%s may `%s`", async (file, code) => {
    expect(await ruleIds(file, code)).toEqual([]);
  });

  it("finds a run-time import cycle through nested folders", async () => {
    // The editor store imports the presets at run time, so this import would close a loop.
    const ids = await ruleIds("model/presets/apply.ts", `import "../editorStore";`);
    expect(ids).toContain("import-x/no-cycle");
  });
});
