import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import { importX, createNodeResolver } from "eslint-plugin-import-x";

// three's math, which the pure core may use: no object of a scene, no renderer. The model's
// own layering test reads the same list.
export const THREE_MATH = [
  "Box2",
  "Box3",
  "Color",
  "Cylindrical",
  "Euler",
  "Line3",
  "MathUtils",
  "Matrix3",
  "Matrix4",
  "Plane",
  "Quaternion",
  "Ray",
  "Sphere",
  "Spherical",
  "Triangle",
  "Vector2",
  "Vector3",
  "Vector4",
];

// A history step is recorded only beside the edit it undoes: through model/edits.ts.
const onlyEditsCommit = {
  regex: "(^|/)stores/commit(\\.ts)?$|^\\.\\.?/commit(\\.ts)?$",
  message: "Only model/edits.ts records history steps; use undoable() or beginGesture().",
};

// Stores meet React one way: bindStore (bindings/), so zustand's React entry points stay there.
const reactZustand = {
  name: "zustand",
  message: "Make stores with zustand/vanilla and bind them with bindStore from bindings/.",
};

/** What every file outside model/ and bindings/ may not import (later blocks add to it). */
const outsideModel = [
  { group: ["zustand/react*"], message: reactZustand.message },
  onlyEditsCommit,
];

/** What model/ may not import: React and everything bound to it. */
const pureCore = (patterns) => ({
  paths: [{ name: "zustand", message: "model/ uses zustand/vanilla; hooks live in bindings/." }],
  patterns: [
    {
      group: ["react", "react-dom", "react/*", "@react-three/*", "zustand/react*"],
      message: "model/ stays free of React.",
    },
    {
      group: ["three/*"],
      message: 'model/ takes only three\'s math classes, from "three" itself.',
    },
    ...patterns,
  ],
});

/** Files that may reach another editor panel only through its index.ts. */
function panelEntries(files, deepImport, example) {
  return {
    files,
    ignores: ["editor/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          paths: [reactZustand],
          patterns: [
            {
              regex: deepImport,
              message: `Import a panel through its index (${example}), not its files.`,
            },
            ...outsideModel,
          ],
        },
      ],
    },
  };
}

export default tseslint.config(
  { ignores: ["dist", "node_modules", "coverage", "public"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
    },
  },
  {
    // Layers, bottom to top: model → render → export and editor. `bindings` (React hooks of the
    // stores) and `input` (pointer primitives) serve render and the editor; `shell` (the desktop
    // bridge) stands beside them. Inside render, the scene that exports draw sits below the
    // live viewport that edits it.
    plugins: { "import-x": importX },
    settings: {
      "import-x/extensions": [".ts", ".tsx", ".js", ".mjs"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [
        createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".mjs", ".json"] }),
      ],
    },
    rules: {
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
      "import-x/no-restricted-paths": [
        "error",
        {
          zones: [
            {
              target: "./model",
              from: ["./render", "./export", "./editor", "./shell", "./bindings", "./input"],
              message: "model/ is the bottom layer.",
            },
            {
              target: ["./render", "./export", "./bindings", "./input", "./shell"],
              from: "./editor",
              message: "Only the editor's own views import editor/.",
            },
            {
              target: "./render",
              from: "./export",
              message:
                "render/ lies below export/: pass what it needs down, or move it into render/.",
            },
            {
              target: "./export",
              from: "./bindings",
              message: "export/ runs without React: read the stores themselves, not their hooks.",
            },
            {
              target: "./render/scene",
              from: "./render/viewport",
              message: "The scene exports draw holds no editing code; the viewport composes it.",
            },
          ],
        },
      ],
    },
  },
  {
    files: ["**/*.{ts,tsx}"],
    ignores: ["model/**", "bindings/**"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          paths: [reactZustand],
          patterns: outsideModel,
        },
      ],
    },
  },
  {
    // The pure core knows nothing of React or its bindings.
    files: ["model/**/*.ts"],
    ignores: ["model/edits.ts"],
    rules: { "no-restricted-imports": ["error", pureCore([onlyEditsCommit])] },
  },
  {
    files: ["model/edits.ts"],
    rules: { "no-restricted-imports": ["error", pureCore([])] },
  },
  {
    // The pure core runs without a page, and takes three's math classes only: a camera or a mesh
    // in model/ would tie it to a scene. Tests may build a camera to check projections against.
    files: ["model/**/*.ts"],
    ignores: ["model/**/*.test.ts"],
    rules: {
      "no-restricted-globals": [
        "error",
        ...[
          "document",
          "window",
          "Element",
          "HTMLElement",
          "HTMLCanvasElement",
          "HTMLImageElement",
          "Image",
          "getComputedStyle",
          "requestAnimationFrame",
          "cancelAnimationFrame",
        ].map((name) => ({ name, message: "model/ runs without a page: keep the DOM out." })),
      ],
      "@typescript-eslint/no-restricted-imports": [
        "error",
        {
          paths: [
            {
              name: "three",
              allowImportNames: THREE_MATH,
              message: "model/ takes three's math classes only, no scene objects.",
            },
          ],
        },
      ],
    },
  },
  // A panel folder is used through its index: another folder's files are its own business.
  panelEntries(["editor/*/*.{ts,tsx}"], "^\\.\\./(?!\\.)[^/]+/", "../panel"),
  panelEntries(["editor/*.{ts,tsx}"], "^\\./[^/]+/", "./panel"),
);
