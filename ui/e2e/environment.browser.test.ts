// The studio's environment shipped with the interface lights a scene exactly as pre-filtering
// the studio in the page does: same texels, same layout, same sampling.
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, WEBGL_ARGS } from "./helpers/chromium";
import type { Lighting } from "./environmentPage";
import { blankPage, startDevServer, UI_ROOT, type TestServer } from "./helpers/server";

const shippedFile = resolve(UI_ROOT, "public/environment/studio.bin");

let server: TestServer;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  server = await startDevServer({
    routes: { "/__blank": blankPage("environment") },
    optimizeDeps: { noDiscovery: true, include: ["three", "fflate"] },
  });
  browser = await launchChromium(WEBGL_ARGS);
  page = await browser.newPage();
  await page.goto(`${server.base}/__blank`);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

function largestDifferences(page: Page, lightings: Lighting[]): Promise<number[]> {
  // A string, so the test's own module transform leaves the page's import alone.
  return page.evaluate(`import("/e2e/environmentPage.ts")
    .then((m) => m.largestDifferences(${JSON.stringify(lightings)}))`);
}

describe("the studio's environment", () => {
  it("lights a scene the same after baking to its file and back", async () => {
    const [roundTrip, none] = await largestDifferences(page, ["round-trip", "none"]);
    expect(roundTrip).toBeLessThanOrEqual(1);
    // The spheres are lit by nothing else: without the environment they are black.
    expect(none).toBeGreaterThan(60);
  });

  it.skipIf(!existsSync(shippedFile))("ships the file the current studio bakes to", async () => {
    const [shipped] = await largestDifferences(page, ["shipped"]);
    expect(shipped).toBeLessThanOrEqual(1);
  });
});
