// The inspector in a real Chromium against the built interface, used as a person would: the
// panels follow the selection, its fields scrub, parse and record undo steps, the background's
// image picker can be cancelled or fed a file that is no picture, the easing curve is dragged
// and undone, and every colour the picker makes is a step of its own.
import type { Browser, Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, WEBGL_ARGS } from "./helpers/chromium";
import { startPreviewServer, type TestServer } from "./helpers/server";

let server: TestServer;
let browser: Browser;

beforeAll(async () => {
  server = await startPreviewServer();
  browser = await launchChromium(WEBGL_ARGS);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function openEditor(): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 }, locale: "pt-BR" });
  await page.goto(`${server.base}/?test&lite`);
  await page.getByRole("button", { name: "Novo projeto" }).first().click();
  await page.getByTestId("inspector").waitFor();
  return page;
}

/**
 * Waits for a value with room to spare: with software WebGL on a busy machine a frame can take
 * well over the one second a poll waits by default.
 */
const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000 });

/** Evaluates an expression over the editor state `s` and the test hook `h`. */
function state<T>(page: Page, expression: string): Promise<T> {
  return page.evaluate<T>(
    `(() => { const h = window.__pravelinTest; const s = h.editor.getState(); return ${expression}; })()`,
  );
}
const steps = (page: Page) => state<string[]>(page, "s.past.map((e) => e.label)");
const inspector = (page: Page) => page.getByTestId("inspector-panel");
const field = (page: Page, name: string) =>
  inspector(page).getByRole("textbox", { name, exact: true });

/** Drags from one end of a field by `widths` field widths (negative: from the right end leftwards). */
async function dragAcross(page: Page, target: Locator, widths: number) {
  await target.scrollIntoViewIfNeeded();
  const box = (await target.boundingBox())!;
  const y = box.y + box.height / 2;
  const from = widths < 0 ? box.width - 2 : 2;
  const dx = widths * box.width;
  await page.mouse.move(box.x + from, y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(box.x + from + (dx * i) / 8, y);
  await page.mouse.up();
}

describe("inspector", () => {
  it("shows the panels of what is selected and remembers the chosen tab", async () => {
    const page = await openEditor();
    const panel = inspector(page);
    // Nothing selected: the camera and the background, with no screen tab.
    await state(page, "s.select(null)");
    await poll(() => panel.getByText("Câmera").count()).toBe(1);
    expect(await panel.getByText("Fundo").count()).toBe(1);
    expect(await panel.getByRole("tab", { name: "Tela" }).count()).toBe(0);

    await state(page, `s.select("light:" + s.project.lights[0].id)`);
    await poll(() => panel.getByText("Luz 1").count()).toBe(1);
    expect(await panel.getByText("Câmera").count()).toBe(0);
    expect(await field(page, "Azimute").count()).toBe(1);

    await state(page, "s.select(s.project.devices[0].id)");
    await poll(() => panel.getByTestId("device-card").textContent()).toContain("iPhone 17 Pro");
    expect(await panel.getByText("Transformar").count()).toBe(1);
    expect(await panel.getByText("Aparência").count()).toBe(1);

    // "Tela" stays chosen for devices; without a device the panel shows "Estilo" instead.
    await panel.getByRole("tab", { name: "Tela" }).click();
    await state(page, "s.select(null)");
    await poll(() => panel.getByText("Câmera").count()).toBe(1);
    await state(page, "s.select(s.project.devices[0].id)");
    await poll(() => panel.getByRole("tab", { name: "Tela" }).getAttribute("aria-selected")).toBe(
      "true",
    );
    await page.close();
  });

  it("edits a device through its fields, with the undo steps the fields name", async () => {
    const page = await openEditor();
    await state(page, "s.select(s.project.devices[0].id)");
    const device = (expr: string) => state<number>(page, `s.project.devices[0].${expr}`);

    // One field-width of drag spans the whole 0 … 100 % of the opacity.
    const opacity = inspector(page).getByText("Opacidade").locator("..");
    await dragAcross(page, opacity, -1.2);
    await poll(() => device("opacity")).toBe(0);
    await dragAcross(page, opacity, 1.2);
    await poll(() => device("opacity")).toBe(1);
    expect(new Set(await steps(page))).toEqual(new Set(["opacidade do device"]));

    // Typing with a decimal comma applies; a text that is no number brings the value back.
    const x = field(page, "X").first();
    await x.click();
    await x.fill("1,5");
    await x.press("Enter");
    await poll(() => device("position[0]")).toBe(1.5);
    await x.click();
    await x.fill("abc");
    await x.press("Enter");
    await poll(() => x.inputValue()).toBe("1,5");
    expect(await device("position[0]")).toBe(1.5);

    // Alignment moves the device and records its step; undo puts it back.
    const before = await state<number[]>(page, "s.project.devices[0].position");
    await inspector(page).getByRole("button", { name: "Topo" }).click();
    await poll(() => steps(page).then((l) => l.at(-1))).toBe("alinhar device");
    expect(await state<number[]>(page, "s.project.devices[0].position")).not.toEqual(before);
    await page.keyboard.press("Control+z");
    await poll(() => state<number[]>(page, "s.project.devices[0].position")).toEqual(before);
    await page.close();
  });

  it("stores a light size typed as 1000 % as 3", async () => {
    const page = await openEditor();
    await state(page, `s.select("light:" + s.project.lights[0].id)`);
    const size = field(page, "Tamanho");
    await size.click();
    await size.fill("1000");
    await size.press("Enter");
    await poll(() => state<number>(page, "s.project.lights[0].size")).toBe(3);
    expect((await steps(page)).at(-1)).toBe("tamanho da luz");
    await page.close();
  });

  it("opens the picker for an image background; cancelled, the background waits without a picture", async () => {
    const page = await openEditor();
    await state(page, "s.select(null)");
    const panel = inspector(page);
    const chooser = page.waitForEvent("filechooser");
    await panel.getByRole("combobox", { name: "Fundo" }).click();
    await page.getByRole("option", { name: "Imagem" }).click();
    await (await chooser).setFiles([]);
    await poll(() => state(page, "s.project.background")).toEqual({
      type: "image",
      src: "",
      blur: 0,
    });
    expect((await steps(page)).at(-1)).toBe("fundo");
    expect(await panel.getByRole("alert").count()).toBe(0);

    // A file that is no picture: its message in red, and the background stays as it was.
    const again = page.waitForEvent("filechooser");
    await panel.getByRole("button", { name: "Escolher imagem…" }).click();
    await (
      await again
    ).setFiles({ name: "notes.png", mimeType: "image/png", buffer: Buffer.from("not a picture") });
    await poll(() => panel.getByRole("alert").textContent()).toBe("Não foi possível ler a imagem.");
    const color = await panel.getByRole("alert").evaluate((el) => getComputedStyle(el).color);
    expect(color).toBe("rgb(255, 69, 58)");
    expect(await state(page, "s.project.background")).toEqual({ type: "image", src: "", blur: 0 });
    await page.close();
  });

  it("drags an easing handle as one step that undo takes back", async () => {
    const page = await openEditor();
    await state(
      page,
      `(() => { const id = s.project.devices[0].id; s.addKeyframe(id, "position.0", 0, 0);
        s.addKeyframe(id, "position.0", 1, 4); s.setEasingTarget({ targetId: id, groupId: "position", t: 0 }); })()`,
    );
    const easing = () => state(page, "s.project.tracks[0].keyframes[0].easing");
    const before = await easing();
    const editor = page.getByTestId("easing-editor");
    await poll(() => editor.getByRole("combobox").textContent()).toBe("Entrada e saída suaves");

    const handle = editor.getByTestId("easing-handle-1");
    const box = (await handle.boundingBox())!;
    const curve = (await editor.getByTestId("easing-curve").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 6; i++)
      await page.mouse.move(
        curve.x + curve.width * (0.5 - i * 0.05),
        curve.y + curve.height * (0.5 - i * 0.02),
      );
    await page.mouse.up();

    const dragged = await state<{ kind: string; bezier: number[] }>(
      page,
      "s.project.tracks[0].keyframes[0].easing",
    );
    expect(dragged.kind).toBe("bezier");
    expect(dragged.bezier.every((v) => Math.round(v * 1000) / 1000 === v)).toBe(true);
    expect(dragged.bezier.slice(2)).toEqual([0.35, 1]);
    expect(await editor.getByRole("combobox").textContent()).toBe("Bézier personalizada");
    expect((await steps(page)).filter((l) => l === "editar easing")).toHaveLength(1);

    await page.keyboard.press("Control+z");
    await poll(easing).toEqual(before);

    // Numbers typed: x1 beyond 1 is refused and the curve's text returns.
    const numbers = editor.getByTestId("easing-numbers");
    await numbers.fill("1.2, 0, 0.5, 1");
    await numbers.press("Enter");
    await poll(() => numbers.inputValue()).toBe("0.65, 0, 0.35, 1");
    await numbers.fill("0.1 0.2 0.3 0.4");
    await numbers.press("Enter");
    await poll(easing).toEqual({ kind: "bezier", bezier: [0.1, 0.2, 0.3, 0.4] });
    expect((await steps(page)).at(-1)).toBe("easing por número");
    await page.close();
  });

  it("records one undo step per colour the picker makes", async () => {
    const page = await openEditor();
    await state(page, "s.select(s.project.devices[0].id)");
    await inspector(page).getByRole("button", { name: "Cor customizada" }).click();
    const square = page.getByTestId("color-square");
    const box = (await square.boundingBox())!;
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    for (let i = 1; i <= 4; i++) await page.mouse.move(box.x + 20 + i * 25, box.y + 20 + i * 10);
    await page.mouse.up();

    const colours = await state<string[]>(
      page,
      "[...s.past.map((e) => e.project.devices[0].color), s.project.devices[0].color]",
    );
    const labels = await steps(page);
    expect(labels).toEqual(Array(5).fill("cor do device"));
    // Every step holds a different colour: undo walks back through each of them.
    expect(new Set(colours).size).toBe(6);
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+z");
    await poll(() => state(page, "s.project.devices[0].color")).toBe(colours[4]);
    await page.close();
  });
});
