// The shared editor controls in a real Chromium, bound to the real editor store: scrubbing,
// typing and stepping number fields, their undo bursts, and the colour picker's opening,
// dismissal, hex entry and one undo step per change.
import type { Browser, Locator, Page } from "playwright-core";
import { startDevServer, type TestServer } from "./helpers/server";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { launchChromium } from "./helpers/chromium";

let server: TestServer;
let browser: Browser;
let page: Page;
let url: string;

beforeAll(async () => {
  // Every dependency of the page is pre-bundled up front, so nothing reloads mid-test.
  server = await startDevServer({ optimizeDeps: { entries: ["e2e/controlsPage.tsx"] } });
  url = `${server.base}/e2e/controlsApp.html`;
  browser = await launchChromium();
  const context = await browser.newContext({
    locale: "pt-BR",
    viewport: { width: 900, height: 700 },
  });
  page = await context.newPage();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

// A fresh page per test: a fresh store, and no undo burst left open by the test before.
beforeEach(async () => {
  await page.goto(url);
  await page.waitForFunction(() => "__controls" in window);
});

/** Evaluates an expression over the page's editor state `s`. */
function state<T>(expression: string): Promise<T> {
  return page.evaluate<T>(`((s) => ${expression})(window.__controls.editor.getState())`);
}
const steps = () => state<string[]>("s.past.map((e) => e.label)");
const input = (testId: string) => page.getByTestId(testId).locator("input");

async function drag(target: Locator, fromX: number, dx: number, shift = false) {
  const box = (await target.boundingBox())!;
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + fromX, y);
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + fromX + (dx * i) / 10, y);
  await page.mouse.up();
  if (shift) await page.keyboard.up("Shift");
  return box;
}

describe("number field", () => {
  it("spans a 0 … 100 field in one width of drag, a tenth of it with Shift", async () => {
    await state("s.updateDevice(s.project.devices[0].id, { opacity: 0 })");
    const field = page.getByTestId("opacity");
    const { width } = await drag(field, 2, (await field.boundingBox())!.width);
    expect(await state<number>("s.project.devices[0].opacity * 100")).toBeCloseTo(100, 6);
    expect(await input("opacity").inputValue()).toBe("100");
    // A whole drag is one burst, however many frames it spans.
    expect(await steps()).toEqual(["opacidade do device"]);

    await state("s.updateDevice(s.project.devices[0].id, { opacity: 0 })");
    await drag(field, 2, width, true);
    expect(await state<number>("s.project.devices[0].opacity * 100")).toBeCloseTo(10, 6);
  });

  it("takes typed numbers with a comma, restores after nonsense, steps with the arrows", async () => {
    const x = input("camera-X");
    await x.click();
    expect(await x.evaluate((el: HTMLInputElement) => el === document.activeElement)).toBe(true);
    await x.pressSequentially("1,5");
    await x.press("Enter");
    expect(await state<number>("s.project.camera.position[0]")).toBe(1.5);
    expect(await x.inputValue()).toBe("1,5");

    await x.click();
    await x.pressSequentially("abc");
    await x.press("Tab");
    expect(await state<number>("s.project.camera.position[0]")).toBe(1.5);
    expect(await x.inputValue()).toBe("1,5");

    await x.click();
    await x.press("ArrowUp");
    await x.press("Shift+ArrowUp");
    await x.press("ArrowDown");
    expect(await state<number>("s.project.camera.position[0]")).toBe(6.5);
    await x.press("Escape");
    expect(await x.inputValue()).toBe("6,5");

    // A click selects the whole text, so typing replaces it.
    const opacity = input("opacity");
    await opacity.click();
    await opacity.pressSequentially("7");
    await opacity.press("Enter");
    expect(await state<number>("s.project.devices[0].opacity")).toBeCloseTo(0.07, 9);

    // Typing past a bound clamps.
    const fov = input("fov");
    await fov.click();
    await fov.pressSequentially("1000");
    await fov.press("Enter");
    expect(await state<number>("s.project.camera.fov")).toBe(140);
  });

  it("makes changes less than 700 ms apart one undo step", async () => {
    const fov = input("fov");
    const start = await state<number>("s.project.camera.fov");
    await fov.click();
    for (let i = 0; i < 3; i++) await fov.press("ArrowUp");
    expect(await steps()).toEqual(["editar valor"]);
    await page.waitForTimeout(800);
    await fov.press("ArrowUp");
    expect(await steps()).toEqual(["editar valor", "editar valor"]);
    await state("s.undo()");
    expect(await state<number>("s.project.camera.fov")).toBe(start + 3);
    await state("s.undo()");
    expect(await state<number>("s.project.camera.fov")).toBe(start);
  });
});

describe("colour picker", () => {
  const row = () => page.getByTestId("light-color").locator("button");
  const picker = () => page.getByTestId("color-picker");

  it("opens beside its row and closes on a press outside or Escape", async () => {
    await row().click();
    const opener = (await row().boundingBox())!;
    const panel = (await picker().boundingBox())!;
    expect(panel.width).toBe(232);
    expect(panel.x).toBeCloseTo(opener.x - 232 - 10, 0);
    expect(panel.y).toBeCloseTo(opener.y - 40, 0);

    await page.mouse.click(100, 400);
    await expect.poll(() => picker().count()).toBe(0);
    await row().click();
    await page.keyboard.press("Escape");
    await expect.poll(() => picker().count()).toBe(0);
    expect(await steps()).toEqual([]);
  });

  it("records one undo step per change: hex entry, preset, each move of a drag", async () => {
    await row().click();
    const hex = picker().locator("input");
    await hex.fill("ff8800");
    await hex.press("Enter");
    expect(await state<string>("s.project.lights[0].color")).toBe("#FF8800");

    await picker().getByRole("button", { name: "Violeta" }).click();
    expect(await state<string>("s.project.lights[0].color")).toBe("#B197FC");
    expect(await hex.inputValue()).toBe("B197FC");

    // A drag on the square: its press and each move are changes of their own. Past the
    // bottom-left corner it holds at black, whatever the hue.
    const square = (await page.getByTestId("color-square").boundingBox())!;
    await page.mouse.move(square.x + 50, square.y + 60);
    await page.mouse.down();
    await page.mouse.move(square.x - 20, square.y + square.height + 20);
    await page.mouse.up();
    expect(await state<string>("s.project.lights[0].color")).toBe("#000000");
    expect(await steps()).toEqual(Array(4).fill("cor da luz"));

    // A hex that is not six digits is dropped.
    await hex.fill("12345");
    await hex.press("Enter");
    expect(await state<string>("s.project.lights[0].color")).toBe("#000000");
    expect(await steps()).toHaveLength(4);
  });
});

describe("other controls", () => {
  it("keyframe toggle, switch and select record their steps; sections fold", async () => {
    const diamond = page.getByTestId("fov").locator("xpath=..").getByRole("button");
    expect(await diamond.getAttribute("title")).toBe("Criar keyframe");
    await diamond.click();
    await expect.poll(() => diamond.getAttribute("aria-pressed")).toBe("true");
    expect(await diamond.getAttribute("title")).toBe("Remover keyframe");

    await page
      .getByRole("radiogroup", { name: "Clay" })
      .getByRole("radio", { name: "Ligado", exact: true })
      .click();
    expect(await state<boolean>("s.project.devices[0].clay")).toBe(true);

    // By CSS: while the list is open the rest of the page is hidden from role queries.
    const select = page.locator('[role="combobox"][aria-label="Fundo"]');
    expect(await select.getAttribute("title")).toBe("Fundo");
    await select.click();
    await page.getByRole("option", { name: "Cor sólida" }).waitFor();
    // Its tooltip would sit over the list's first item.
    expect(await select.getAttribute("title")).toBeNull();
    await page.getByRole("option", { name: "Cor sólida" }).click();
    await expect.poll(() => select.getAttribute("title")).toBe("Fundo");
    expect(await state<string>("s.project.background.type")).toBe("color");
    expect(await steps()).toEqual(["keyframe", "clay", "fundo"]);

    await page.getByRole("button", { name: "Recolher" }).first().click();
    expect(await page.getByTestId("opacity").count()).toBe(0);
    await page.getByRole("button", { name: "Expandir" }).click();
    expect(await page.getByTestId("opacity").count()).toBe(1);
  });
});
