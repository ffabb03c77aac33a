// The editor frame in a real Chromium against the built interface: the home screen leads into
// the editor, the panels sit where the layout puts them at any window size, the window-level
// shortcuts behave, and a close request while editing goes home.
import type { Browser, Page } from "playwright-core";
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, WEBGL_ARGS } from "./helpers/chromium";
import { startPreviewServer, UI_ROOT, type TestServer } from "./helpers/server";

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

type Box = { x: number; y: number; width: number; height: number };

async function openEditor(width: number, height: number): Promise<Page> {
  const page = await browser.newPage({ viewport: { width, height }, locale: "pt-BR" });
  await page.goto(`${server.base}/?test&lite`);
  await page.getByRole("button", { name: "Novo projeto" }).first().click();
  await page.getByTestId("editor").waitFor();
  return page;
}

const box = async (page: Page, testId: string): Promise<Box> =>
  (await page.getByTestId(testId).boundingBox())!;

function hook<T>(page: Page, body: string): Promise<T> {
  return page.evaluate<T>(`(() => { const h = window.__pravelinTest; ${body} })()`);
}

describe("editor frame", () => {
  it.each([
    [1440, 900],
    [1100, 720],
  ])("lays the panels out at %i × %i", async (width, height) => {
    const page = await openEditor(width, height);
    expect(await box(page, "left-panel")).toEqual({
      x: 12,
      y: 12,
      width: 240,
      height: height - 12 - 272,
    });
    expect(await box(page, "inspector-panel")).toEqual({
      x: width - 12 - 268,
      y: 12,
      width: 268,
      height: height - 12 - 272,
    });
    expect(await box(page, "timeline-panel")).toEqual({
      x: 12,
      y: height - 12 - 248,
      width: width - 24,
      height: 248,
    });
    // The frame keeps the output's 16:9 inside the room the panels leave.
    const stage = await box(page, "stage");
    expect(stage.width / stage.height).toBeCloseTo(16 / 9, 2);
    expect(stage.x).toBeGreaterThanOrEqual(280 - 0.5);
    expect(stage.x + stage.width).toBeLessThanOrEqual(width - 308 + 0.5);
    expect(stage.y).toBeGreaterThanOrEqual(28 + 40 - 0.5);
    expect(stage.y + stage.height).toBeLessThanOrEqual(height - 288 + 0.5);
    const exportButton = await box(page, "export-button");
    expect(exportButton.y + exportButton.height).toBeLessThanOrEqual(stage.y);
    expect(exportButton.x + exportButton.width).toBeCloseTo(stage.x + stage.width, 0);

    // Image mode has no timeline; the side panels reach down to the margin.
    await page.getByRole("button", { name: "Imagem" }).click();
    await expect.poll(() => page.getByTestId("timeline-panel").count()).toBe(0);
    expect((await box(page, "left-panel")).height).toBe(height - 24);
    await page.screenshot({ path: resolve(shots, `editor-${width}x${height}-image.png`) });
    await page.close();
  });

  it("keys: Delete in a text field, Delete with one device, ] and Alt+], Cmd+Z with the export dialog open", async () => {
    const page = await openEditor(1280, 800);
    const count = () => hook<number>(page, "return h.editor.getState().project.devices.length;");
    const selected = () => hook<string | null>(page, "return h.editor.getState().selectedId;");

    // One device, selected: Delete does nothing.
    await hook(page, "const s = h.editor.getState(); s.select(s.project.devices[0].id);");
    await page.keyboard.press("Delete");
    expect(await count()).toBe(1);

    // Two devices: typing Delete into a text field edits the text only.
    await hook(page, "h.editor.getState().addDevice();");
    await page.evaluate(() => {
      const input = document.createElement("input");
      input.id = "probe";
      input.value = "abc";
      document.body.append(input);
    });
    await page.focus("#probe");
    await page.keyboard.press("End");
    await page.keyboard.press("Backspace");
    expect(await page.inputValue("#probe")).toBe("ab");
    expect(await count()).toBe(2);
    await page.evaluate(() => document.getElementById("probe")!.remove());

    // "]" brings the selected device to the front, Alt+"]" one step forward (the front is the
    // largest z).
    const front = () =>
      hook<string>(
        page,
        "const d = h.editor.getState().project.devices; return [...d].sort((a, b) => b.position[2] - a.position[2])[0].id;",
      );
    const [first, second] = await hook<string[]>(
      page,
      "const s = h.editor.getState(); const [a, b] = s.project.devices; s.updateDevice(b.id, { position: [0, 0, -4] }); s.select(b.id); return [a.id, b.id];",
    );
    expect(await front()).toBe(first);
    await page.keyboard.press("]");
    expect(await front()).toBe(second);
    await hook(page, `h.editor.getState().select(${JSON.stringify(first)});`);
    await page.keyboard.press("Alt+BracketRight");
    expect(await front()).toBe(first);

    // With the export dialog open, Cmd+Z undoes nothing.
    const past = () => hook<number>(page, "return h.editor.getState().past.length;");
    const before = await past();
    await hook(page, "h.exporter.setState({ open: true });");
    await page.keyboard.press("Control+z");
    expect(await past()).toBe(before);
    await hook(page, "h.exporter.setState({ open: false });");
    await page.keyboard.press("Control+z");
    expect(await past()).toBe(before - 1);

    // Delete with two devices removes the selected one.
    const gone = await selected();
    await page.keyboard.press("Delete");
    expect(await count()).toBe(1);
    expect(
      await hook<string[]>(page, "return h.editor.getState().project.devices.map((d) => d.id);"),
    ).not.toContain(gone);
    await page.close();
  });

  it("a close request while editing goes home; on the home screen it lets the window close", async () => {
    const page = await openEditor(1280, 800);
    const prevented = () =>
      hook<boolean>(
        page,
        "let p = false; return h.handleWindowClose({ preventDefault: () => (p = true) }).then(() => p);",
      );
    expect(await prevented()).toBe(true);
    await page.getByRole("button", { name: "Novo projeto" }).first().waitFor();
    expect(await hook<boolean>(page, "return h.document.getState().home;")).toBe(true);
    expect(await prevented()).toBe(false);
    await page.close();
  });
});
