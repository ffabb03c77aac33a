import { defineConfig } from "vitest/config";

// Browser tests: each file drives Debian's Chromium through playwright-core
// against the built interface, so they run one file at a time.
export default defineConfig({
  test: {
    include: ["e2e/**/*.browser.test.ts"],
    environment: "node",
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
