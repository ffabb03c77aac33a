// The left panel as a user works it, in a real Chromium against the built interface: models
// dragged from the catalogue onto the viewport, layers reordered by dragging, the context menu
// kept inside the window, and one strip render shared by two requests.
import type { Browser, Page } from "playwright-core";
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { getDeviceModel, pickerModels } from "../model/catalog";
import { launchChromium, WEBGL_ARGS } from "./helpers/chromium";
import { startPreviewServer, UI_ROOT, type Route, type TestServer } from "./helpers/server";

const galaxy = getDeviceModel("galaxy-s25");
let server: TestServer;
let browser: Browser;
const shots = resolve(UI_ROOT, "../build/screenshots");

beforeAll(async () => {
  server = await startPreviewServer();
  browser = await launchChromium(WEBGL_ARGS);
  mkdirSync(shots, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function openEditor(width = 1280, height = 800, base = server.base): Promise<Page> {
  const page = await browser.newPage({ viewport: { width, height }, locale: "pt-BR" });
  await page.goto(`${base}/?test&lite`);
  await page.getByRole("button", { name: "Novo projeto" }).first().click();
  await page.getByTestId("editor").waitFor();
  return page;
}

function hook<T>(page: Page, body: string): Promise<T> {
  return page.evaluate<T>(`(() => { const h = window.__pravelinTest; ${body} })()`);
}

interface DeviceSummary {
  modelId: string;
  color: string;
  position: number[];
}

const devices = (page: Page) =>
  hook<DeviceSummary[]>(
    page,
    "return h.editor.getState().project.devices.map(d => ({ modelId: d.modelId, color: d.color, position: d.position }));",
  );
const history = (page: Page) =>
  hook<string[]>(page, "return h.editor.getState().past.map(e => e.label);");

describe("left panel", () => {
  it("drags models onto the viewport: first colour from a tile, the chosen one from the details", async () => {
    const page = await openEditor();
    await page.getByRole("tab", { name: "Aparelhos" }).click();
    const tile = page.locator('[data-testid=model-tile][data-model="galaxy-s25"]');
    const stage = page.getByTestId("stage");

    // Dropped outside the viewport (on the inspector panel): nothing is added.
    await tile.dragTo(page.getByTestId("inspector-panel"));
    expect(await devices(page)).toHaveLength(1);
    await expect.poll(() => page.getByTestId("drag-ghost").count()).toBe(0);

    await tile.dragTo(stage);
    const all = await devices(page);
    expect(all).toHaveLength(2);
    expect(all[1]).toMatchObject({ modelId: "galaxy-s25", color: galaxy.colors[0].hex });
    expect(await history(page)).toEqual(["adicionar device"]);
    // The tile counts the device now in the scene.
    await expect.poll(() => tile.textContent()).toMatch(/^1/);

    // The details panel: choose the second colour, then drag its picture.
    await tile.click();
    const details = page.getByTestId("details-panel");
    await details.waitFor();
    await details.getByRole("button", { name: galaxy.colors[1].name }).click();
    // "Adicionar à cena" adds in the chosen colour and closes the panel; Escape closes it too.
    await details.getByRole("button", { name: "Adicionar à cena" }).click();
    await expect.poll(() => details.count()).toBe(0);
    expect((await devices(page))[2]).toMatchObject({
      modelId: "galaxy-s25",
      color: galaxy.colors[1].hex,
    });
    await tile.click();
    await details.waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => details.count()).toBe(0);
    await page.close();
  });

  it("drags the details picture onto the viewport in the chosen colour", async () => {
    const page = await openEditor();
    await page.getByRole("tab", { name: "Aparelhos" }).click();
    const tile = page.locator('[data-testid=model-tile][data-model="galaxy-s25"]');
    const stage = page.getByTestId("stage");
    await tile.click();
    const details = page.getByTestId("details-panel");
    await details.getByRole("button", { name: galaxy.colors[1].name }).click();
    // The colour tiles draw their strips live (software WebGL holds the page meanwhile), so the
    // picture is dragged without waiting for the page to stand still.
    // Dropped near the stage's top right: the details panel floats over its left part.
    const frame = (await stage.boundingBox())!;
    await page.getByTestId("details-picture").dragTo(stage, {
      targetPosition: { x: frame.width - 60, y: 60 },
      force: true,
      timeout: 100_000,
    });
    const all = await devices(page);
    expect(all).toHaveLength(2);
    expect(all[1]).toMatchObject({ modelId: "galaxy-s25", color: galaxy.colors[1].hex });
    // Dropped up and right of the centre: the device lands up and right of the first one.
    expect(all[1].position[0]).toBeGreaterThan(all[0].position[0]);
    expect(all[1].position[1]).toBeGreaterThan(all[0].position[1]);

    await page.close();
  });

  it("reorders layers by dragging a row below another", async () => {
    const page = await openEditor();
    await hook(page, "const s = h.editor.getState(); s.addDevice(); s.addDevice();");
    const rows = page.getByTestId("layer-row");
    await expect.poll(() => rows.count()).toBe(3);
    const order = () =>
      hook<string[]>(
        page,
        "const d = h.editor.getState().project.devices; return [...d].map((x, i) => [x, i]).sort((a, b) => b[0].position[2] - a[0].position[2] || a[1] - b[1]).map(([x]) => x.id);",
      );
    const before = await order();
    const rowBox = (await rows.nth(1).boundingBox())!;
    // The first row dropped on the lower half of the second: one place back.
    await rows.nth(0).dragTo(rows.nth(1), { targetPosition: { x: 40, y: rowBox.height - 4 } });
    expect(await order()).toEqual([before[1], before[0], before[2]]);
    expect(await history(page)).toEqual(["ordem das camadas"]);
    // Dropped on itself: nothing changes.
    await rows.nth(1).dragTo(rows.nth(1), { targetPosition: { x: 40, y: 4 } });
    expect(await history(page)).toEqual(["ordem das camadas"]);
    await page.close();
  });

  it("keeps the context menu inside the window and disables removing the last device", async () => {
    const width = 1100;
    const height = 700;
    const page = await openEditor(width, height);
    const stage = (await page.getByTestId("stage").boundingBox())!;

    // A right-click on the empty canvas near the bottom-right corner of the frame.
    await page.mouse.click(stage.x + stage.width - 3, stage.y + stage.height - 3, {
      button: "right",
    });
    const menu = page.getByTestId("context-menu");
    await menu.waitFor();
    // Add a device, frame every device, select the camera.
    await expect.poll(() => menu.getByRole("menuitem").count()).toBe(3);
    expect(await menu.getByRole("menuitem", { name: "Enquadrar tudo" }).count()).toBe(1);
    await menu.getByRole("menuitem", { name: "Adicionar aparelho" }).click();
    expect(await devices(page)).toHaveLength(2);
    await expect.poll(() => menu.count()).toBe(0);

    // Asked for at the window's very corner (the inspector covers it, so the click is sent to
    // the stage directly): the canvas menu moves left and up to stay 8 px inside.
    await page.evaluate(
      ([x, y]) =>
        document
          .querySelector("[data-testid=stage]")!
          .dispatchEvent(
            new MouseEvent("contextmenu", { bubbles: true, button: 2, clientX: x, clientY: y }),
          ),
      [width - 2, height - 2],
    );
    await menu.waitFor();
    const box = (await menu.boundingBox())!;
    await page.screenshot({ path: resolve(shots, "layers-menu-corner.png") });
    expect(box.x + box.width).toBeLessThanOrEqual(width - 8);
    expect(box.y + box.height).toBeLessThanOrEqual(height - 8);
    expect(box.x + box.width).toBeGreaterThan(width - 8 - 1);
    await page.keyboard.press("Escape");
    await expect.poll(() => menu.count()).toBe(0);

    // The device menu of a layer row; its "Ordem" sub-menu opens beside it.
    await page.getByTestId("layer-row").first().click({ button: "right" });
    await menu.waitFor();
    await menu.getByRole("menuitem", { name: "Ordem" }).hover();
    await page.getByTestId("context-submenu").waitFor();
    await page.screenshot({ path: resolve(shots, "layers-context-menu.png") });

    // "Excluir" removes; with one device left it is disabled, as is the row's remove button.
    await menu.getByRole("menuitem", { name: "Excluir" }).click();
    expect(await devices(page)).toHaveLength(1);
    await page.getByTestId("layer-row").first().click({ button: "right" });
    await menu.waitFor();
    expect(await menu.getByRole("menuitem", { name: "Excluir" }).isDisabled()).toBe(true);
    await page.keyboard.press("Escape");
    await page.getByTestId("layer-row").first().hover();
    const remove = page.getByTestId("layer-row").first().getByRole("button", { name: "Remover" });
    expect(await remove.isDisabled()).toBe(true);
    expect(await remove.getAttribute("title")).toBe("A cena precisa de ao menos um aparelho");
    await page.close();
  });

  it("draws a strip live when the shipped one is missing, and keeps the placeholder when the model cannot load", async () => {
    // The first two tiles of the catalogue: one has lost its shipped strip, the other its model too.
    const [lost, broken] = pickerModels;
    const notFound: Route = (_req, res) => {
      res.statusCode = 404;
      res.end();
    };
    const gaps = await startPreviewServer({
      routes: {
        [`/turntables/${lost.id}.webp`]: notFound,
        [`/turntables/${broken.id}.webp`]: notFound,
        [`/models/${broken.id}.glb`]: notFound,
      },
    });
    const page = await openEditor(1280, 800, gaps.base);
    try {
      const failures: string[] = [];
      page.on("console", (m) => {
        if (m.text().startsWith("[miniDevice] tira falhou:")) failures.push(m.text());
      });
      await page.getByRole("tab", { name: "Aparelhos" }).click();
      const tile = (id: string) => page.locator(`[data-testid=model-tile][data-model="${id}"]`);
      // The live strip: a PNG object URL of 24 frames of 176 px, in place of the shipped picture.
      const live = tile(lost.id).locator("img");
      await expect
        .poll(() => live.getAttribute("src").catch(() => null), { timeout: 60_000 })
        .toMatch(/^blob:/);
      await expect
        .poll(() => live.evaluate((i: HTMLImageElement) => [i.naturalWidth, i.naturalHeight]))
        .toEqual([24 * 176, 176]);
      // The other tile keeps its grey placeholder once its live strip has failed.
      await expect.poll(() => failures.length, { timeout: 60_000 }).toBeGreaterThan(0);
      expect(await tile(broken.id).getByTestId("thumbnail-placeholder").count()).toBe(1);
      expect(await tile(broken.id).locator("img").count()).toBe(0);
      // A tile whose strip ships shows the shipped picture.
      await expect
        .poll(() => tile(pickerModels[2].id).locator("img").getAttribute("src"))
        .toBe(`/turntables/${pickerModels[2].id}.webp`);
    } finally {
      await page.close();
      await gaps.close();
    }
  });

  it("two pickers asking for the same strip at once share one render", async () => {
    const page = await openEditor();
    const result = await hook<{ same: boolean; renders: number; type: string }>(
      page,
      `const t = h.turntables;
       const entry = t.getDeviceModel("pixel-4a");
       const before = t.stripRenderCount();
       return Promise.all([t.renderTurntableStrip(entry, "#ABCDEF"), t.renderTurntableStrip(entry, "#abcdef")])
         .then(async ([a, b]) => {
           const again = await t.renderTurntableStrip(entry, "#AbCdEf");
           const blob = await (await fetch(a)).blob();
           return { same: a === b && b === again, renders: t.stripRenderCount() - before, type: blob.type };
         });`,
    );
    expect(result).toEqual({ same: true, renders: 1, type: "image/png" });
    await page.close();
  });
});
