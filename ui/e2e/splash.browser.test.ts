// The splash page in a real Chromium at the splash window's size: its texts,
// its card, and that it holds completely still when reduced motion is asked for.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium, type BrowserContext } from "playwright-core";
import { CHROMIUM_ARGS, CHROMIUM_PATH } from "./helpers/chromium";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const page_url = pathToFileURL(resolve(__dirname, "../public/splash.html")).href;

let profile: string;
let browser: BrowserContext;

async function open(reducedMotion: "reduce" | "no-preference") {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 560, height: 340 });
  await page.emulateMedia({ reducedMotion });
  await page.goto(page_url);
  return page;
}

describe("splash page", () => {
  beforeAll(async () => {
    profile = mkdtempSync(join(tmpdir(), "splash-chromium-"));
    browser = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM_PATH,
      args: [...CHROMIUM_ARGS, "--disable-gpu"],
    });
  });

  afterAll(async () => {
    await browser?.close();
    rmSync(profile, { recursive: true, force: true });
  });

  it("shows the product's texts on a rounded card that fills the window", async () => {
    const page = await open("no-preference");
    expect(await page.title()).toBe("Pravelin");
    expect(await page.getAttribute("html", "lang")).toBe("pt-BR");
    const text = await page.locator("body").innerText();
    for (const line of ["Pravelin", "Mockups 3D animados", "Versão 0.1.0", "Iniciando…"]) {
      expect(text).toContain(line);
    }
    expect(await page.locator("script").count()).toBe(0);
    const card = await page.locator(".card").evaluate((el) => {
      const s = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      return { w: r.width, h: r.height, radius: s.borderRadius, bg: s.backgroundColor };
    });
    expect(card).toEqual({ w: 560, h: 340, radius: "14px", bg: "rgb(48, 48, 48)" });
    const bodyBg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(bodyBg).toBe("rgba(0, 0, 0, 0)");
    // The second half of the wordmark is set apart in the accent colour.
    expect(await page.locator(".wordmark span").innerText()).toBe("elin");
    const animations = await page.evaluate(() =>
      document.getAnimations().map((a) => (a as CSSAnimation).animationName),
    );
    expect(animations.sort()).toEqual(["float", "slide"]);
  });

  it("holds still with a full bar when reduced motion is asked for", async () => {
    const page = await open("reduce");
    expect(await page.evaluate(() => document.getAnimations().length)).toBe(0);
    const widths = await page.evaluate(() => [
      document.querySelector(".bar")!.getBoundingClientRect().width,
      document.querySelector(".bar-fill")!.getBoundingClientRect().width,
    ]);
    expect(widths[1]).toBeGreaterThan(0);
    expect(widths[1]).toBe(widths[0]);
  });
});
