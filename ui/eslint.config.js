import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import { importX, createNodeResolver } from "eslint-plugin-import-x";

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
    ...patterns,
  ],
});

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
    // Layers, bottom to top: model → render, export → editor. `input` (pointer primitives) and
    // `shell` (the desktop bridge) stand beside them; `bindings` joins React to the stores.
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
    // The pure core knows nothing of React, its bindings or scene objects.
    files: ["model/**/*.ts"],
    ignores: ["model/edits.ts"],
    rules: { "no-restricted-imports": ["error", pureCore([onlyEditsCommit])] },
  },
  {
    files: ["model/edits.ts"],
    rules: { "no-restricted-imports": ["error", pureCore([])] },
  },
  {
    // A panel folder is used through its index: another folder's files are its own business.
    files: ["editor/*/*.{ts,tsx}"],
    ignores: ["editor/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          paths: [reactZustand],
          patterns: [
            {
              regex: "^\\.\\./(?!\\.)[^/]+/",
              message: "Import another panel through its index (../panel), not its files.",
            },
            ...outsideModel,
          ],
        },
      ],
    },
  },
  {
    files: ["editor/*.{ts,tsx}"],
    ignores: ["editor/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          paths: [reactZustand],
          patterns: [
            {
              regex: "^\\./[^/]+/",
              message: "Import a panel through its index (./panel), not its files.",
            },
            ...outsideModel,
          ],
        },
      ],
    },
  },
);
