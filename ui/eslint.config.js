import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import { importX, createNodeResolver } from "eslint-plugin-import-x";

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
    // The pure core knows nothing of React, its bindings or scene objects.
    files: ["model/**/*.ts"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          paths: [
            { name: "zustand", message: "model/ uses zustand/vanilla; hooks live in bindings/." },
          ],
          patterns: [
            {
              group: ["react", "react-dom", "react/*", "@react-three/*", "zustand/react*"],
              message: "model/ stays free of React.",
            },
          ],
        },
      ],
    },
  },
  {
    // A panel folder is used through its index: another folder's files are its own business.
    files: ["editor/*/*.{ts,tsx}"],
    ignores: ["editor/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              regex: "^\\.\\./(?!\\.)[^/]+/",
              message: "Import another panel through its index (../panel), not its files.",
            },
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
          patterns: [
            {
              regex: "^\\./[^/]+/",
              message: "Import a panel through its index (./panel), not its files.",
            },
          ],
        },
      ],
    },
  },
);
