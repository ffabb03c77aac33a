import { defineConfig } from "vitest/config";

// Unit tests: pure modules, run in Node without a DOM.
export default defineConfig({
  test: {
    include: [
      "{model,render,export,editor,shell,bindings,input}/**/*.test.{ts,tsx}",
      "tools/**/*.test.ts",
    ],
    environment: "node",
  },
});
