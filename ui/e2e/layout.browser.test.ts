// Labels in a small desktop window (1360 × 768) with a tall 9:16 frame, in both languages:
// nothing the user reads to find a control may be cut off with an ellipsis.
import type { Browser } from "playwright-core";
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "./helpers/chromium";
import { startPreviewServer, UI_ROOT, type TestServer } from "./helpers/server";

let server: TestServer;
let browser: Browser;
const shots = resolve(UI_ROOT, "../build/screenshots");

beforeAll(async () => {
  server = await startPreviewServer();
  browser = await launchChromium();
  mkdirSync(shots, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

/** Texts shown narrower than they are: the inspector's tabs, timeline rows, the frame's pills. */
const CUT = `(() => {
  const shown = [
    ...document.querySelectorAll('[role="tab"], [class*="_groupName_"], [data-testid$="-pill"] > span'),
  ];
  return shown
    .filter((e) => e.getClientRects().length > 0 && e.scrollWidth > e.clientWidth + 1)
    .map((e) => e.textContent);
})()`;

describe("labels at 1360 × 768 with a 9:16 frame", () => {
  it.each([["pt-BR"], ["en-US"]])("none is cut off (%s)", async (locale) => {
    const page = await browser.newPage({ viewport: { width: 1360, height: 768 }, locale });
    await page.goto(`${server.base}/?test&lite`);
    await page.waitForFunction(`window.__pravelinTest?.document !== undefined`);
    await page.evaluate(`window.__pravelinTest.document.getState().newProject()`);
    await page.getByTestId("timeline").waitFor();
    await page.evaluate(`(() => {
      const s = window.__pravelinTest.editor.getState();
      s.setAspectRatio("9:16");
      s.select(s.project.devices[0].id);
    })()`);
    await page.getByTestId("frame-format-pill").waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(shots, `layout-1360-${locale}.png`) });
    expect(await page.evaluate<string[]>(CUT)).toEqual([]);
    // The camera's rows ("Campo de visão") show with nothing selected.
    await page.evaluate(`window.__pravelinTest.editor.getState().select(null)`);
    await page.waitForTimeout(300);
    expect(await page.evaluate<string[]>(CUT)).toEqual([]);
    await page.close();
  });
});
