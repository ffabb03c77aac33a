// The screen tab, the crop dialog and the pickers above the frame, driven as a user would in a
// real Chromium against the built interface (opened with ?screenTab, which shows the screen tab
// of the selected device in a floating panel).
import type { Browser, Page } from "playwright-core";
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import sharp from "sharp";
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

let shared: Page | null = null;

/** The editor with a new project; one page serves every test (starting it is slow). */
async function openEditor(): Promise<Page> {
  if (!shared) {
    shared = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: "pt-BR" });
    await shared.goto(`${server.base}/?test&lite&screenTab`);
    await shared.getByRole("button", { name: "Novo projeto" }).first().click();
  } else {
    await shared.evaluate(`window.__pravelinTest.document.getState().newProject()`);
  }
  await shared.getByTestId("screen-tab").waitFor();
  return shared;
}

function hook<T>(page: Page, body: string): Promise<T> {
  return page.evaluate<T>(
    `(() => { const h = window.__pravelinTest; const s = h.editor.getState(); const d = s.project.devices[0]; ${body} })()`,
  );
}

const lastHistory = (page: Page) => hook<string | undefined>(page, "return s.past.at(-1)?.label;");

/** A 600 × 300 picture: red on the left, blue (or nothing) on the right. */
async function halves(transparentRight: boolean): Promise<Buffer> {
  const w = 600;
  const h = 300;
  const rgba = Buffer.alloc(w * h * 4);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4;
      const left = x < w / 2;
      rgba.set(left ? [255, 0, 0, 255] : [0, 0, 255, transparentRight ? 0 : 255], i);
    }
  }
  return sharp(rgba, { raw: { width: w, height: h, channels: 4 } })
    .png()
    .toBuffer();
}

async function pickFile(
  page: Page,
  button: string,
  file: { name: string; mimeType: string; buffer: Buffer },
) {
  const [chooser] = await Promise.all([
    page.waitForEvent("filechooser"),
    page.getByRole("button", { name: button }).click(),
  ]);
  await chooser.setFiles(file);
}

/** The applied picture's size, type and a few of its pixels [r, g, b, a], read in the page. */
function readMedia(page: Page) {
  return hook<
    Promise<{ type: string; width: number; height: number; mime: string; pixels: number[][] }>
  >(
    page,
    `const m = d.media;
     if (m.type !== "image") return Promise.resolve({ type: m.type });
     return new Promise((done) => {
       const img = new Image();
       img.onload = () => {
         const c = document.createElement("canvas");
         c.width = img.naturalWidth; c.height = img.naturalHeight;
         const ctx = c.getContext("2d");
         ctx.drawImage(img, 0, 0);
         const at = (fx, fy) => [...ctx.getImageData(Math.floor(fx * (c.width - 1)), Math.floor(fy * (c.height - 1)), 1, 1).data];
         done({ type: m.type, width: m.width, height: m.height, mime: m.src.slice(5, m.src.indexOf(";")),
                pixels: [at(0.05, 0.5), at(0.5, 0.5), at(0.95, 0.5), [img.naturalWidth, img.naturalHeight]] });
       };
       img.src = m.src;
     });`,
  );
}

const near = (pixel: number[], rgb: number[]) => rgb.every((v, i) => Math.abs(pixel[i] - v) < 40);

describe("screen pictures", () => {
  it("crops a picture with zoom and pan onto the screen, and undoes it", async () => {
    const page = await openEditor();
    // A second device, the first selected: Delete would remove it if a key got past the dialog.
    await hook(page, "s.addDevice(); h.editor.getState().select(d.id);");
    await expect
      .poll(() => page.getByText("Papel de parede de fábrica, na cor do aparelho.").count())
      .toBe(1);

    await pickFile(page, "Trocar imagem…", {
      name: "opaca.png",
      mimeType: "image/png",
      buffer: await halves(false),
    });
    const dialog = page.getByTestId("crop-dialog");
    await dialog.waitFor();
    await expect.poll(() => dialog.textContent()).toContain("iPhone 17 Pro · 1206 × 2619");
    // The dialog rises into place (a short scale animation): measure it once it has landed.
    await page.evaluate(() =>
      Promise.all(
        document
          .getAnimations()
          .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
          .map((a) => a.finished),
      ),
    );
    const view = (await page.getByTestId("crop-viewport").boundingBox())!;
    // A portrait screen: 400 px tall, its aspect wide.
    expect(view.height).toBeCloseTo(400, 0);
    expect(view.width).toBeCloseTo((400 * 1206) / 2619, 0);

    // Keys stay in the dialog: Delete does not remove the device behind it.
    await page.keyboard.press("Delete");
    expect(await hook(page, "return s.project.devices.length;")).toBe(2);
    // Escape cancels: nothing changes.
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await hook(page, "return d.media.type;")).toBe("none");
    await pickFile(page, "Trocar imagem…", {
      name: "opaca.png",
      mimeType: "image/png",
      buffer: await halves(false),
    });
    await dialog.waitFor();

    // Zoom in with the wheel, then drag right and down as far as it goes: the picture's left
    // (red) edge and top show.
    await page.mouse.move(view.x + view.width / 2, view.y + view.height / 2);
    await page.mouse.wheel(0, -250);
    await expect
      .poll(() =>
        page
          .getByTestId("crop-dialog")
          .getByRole("textbox", { name: "Zoom", exact: true })
          .inputValue()
          .catch(() => ""),
      )
      .toMatch(/1,5/);
    await page.mouse.down();
    await page.mouse.move(view.x + view.width / 2 + 400, view.y + view.height / 2 + 300, {
      steps: 8,
    });
    await page.mouse.up();
    await page.screenshot({ path: resolve(shots, "screens-crop-dialog.png") });
    await page.getByRole("button", { name: "Aplicar" }).click();
    await dialog.waitFor({ state: "detached" });

    const opaque = await readMedia(page);
    expect(opaque).toMatchObject({ type: "image", width: 1206, height: 2619, mime: "image/jpeg" });
    expect(opaque.pixels[3]).toEqual([1206, 2619]);
    for (const p of opaque.pixels.slice(0, 3)) expect(near(p, [255, 0, 0])).toBe(true);
    expect(await lastHistory(page)).toBe("mídia da tela");
    await expect.poll(() => page.getByText("Imagem: 1206×2619px").count()).toBe(1);
    // On the 3D screen: the device's registered screen texture is the picture.
    await expect
      .poll(
        () =>
          hook(page, "return h.registry.screens.get(d.id)?.texture.image?.src === d.media.src;"),
        {
          timeout: 20_000,
        },
      )
      .toBe(true);
    await page.screenshot({ path: resolve(shots, "screens-image-applied.png") });

    // A picture with transparency, centred: half red, half see-through, kept as PNG.
    await pickFile(page, "Trocar imagem…", {
      name: "vazada.png",
      mimeType: "image/png",
      buffer: await halves(true),
    });
    await page.getByRole("button", { name: "Aplicar" }).click();
    await dialog.waitFor({ state: "detached" });
    const clear = await readMedia(page);
    expect(clear.mime).toBe("image/png");
    expect(near(clear.pixels[0], [255, 0, 0]) && clear.pixels[0][3] === 255).toBe(true);
    expect(clear.pixels[2][3]).toBe(0);

    // Undo twice: back to the factory wallpaper.
    await page.locator("body").click({ position: { x: 700, y: 880 } });
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    expect(await hook(page, "return d.media.type;")).toBe("none");
  });

  it("refuses what is not a usable picture and keeps the screen as it was", async () => {
    const page = await openEditor();
    const cases: Array<[string, { name: string; mimeType: string; buffer: Buffer }, string]> = [
      [
        "text",
        { name: "notas.txt", mimeType: "text/plain", buffer: Buffer.from("olá") },
        "Este arquivo não é uma imagem.",
      ],
      [
        "broken",
        {
          name: "quebrada.png",
          mimeType: "image/png",
          buffer: Buffer.from("\x89PNG\r\n\x1a\nlixo"),
        },
        "Não foi possível abrir a imagem.",
      ],
      [
        "huge",
        {
          name: "enorme.png",
          mimeType: "image/png",
          buffer: await sharp({
            create: { width: 12000, height: 9000, channels: 3, background: "#336699" },
          })
            .png()
            .toBuffer(),
        },
        "Imagem grande demais (12000×9000px). Use uma de até 50 megapixels.",
      ],
    ];
    for (const [, file, message] of cases) {
      await pickFile(page, "Trocar imagem…", file);
      await expect
        .poll(() => page.getByTestId("screen-tab").getByRole("alert").textContent())
        .toBe(message);
      expect(await page.getByTestId("crop-dialog").count()).toBe(0);
      expect(await hook(page, "return d.media.type;")).toBe("none");
    }
    await page.screenshot({ path: resolve(shots, "screens-image-error.png") });
    expect(await hook(page, "return s.past.length;")).toBe(0);
  });
});

const SITE = `{ type: "site", url: "http://127.0.0.1:9/pagina", video: "data:video/mp4;base64,AAAA", width: 1179, height: 2556, duration: 6 }`;

describe("recorded sites and the model switch", () => {
  it("choosing Imagem while a site is shown goes back to the factory wallpaper", async () => {
    const page = await openEditor();
    await hook(page, `s.updateDevice(d.id, { media: ${SITE} });`);
    await page.getByRole("textbox", { name: "Endereço" }).waitFor();
    expect(await page.getByRole("textbox", { name: "Endereço" }).inputValue()).toBe(
      "http://127.0.0.1:9/pagina",
    );
    // Outside the application nothing can be recorded, and the panel says so.
    expect(
      await page
        .getByTestId("screen-tab")
        .getByRole("button", { name: "Gravar", exact: true })
        .isDisabled(),
    ).toBe(true);
    await page.getByText("A gravação de sites só funciona no aplicativo.").waitFor();
    await page.screenshot({ path: resolve(shots, "screens-site-panel.png") });

    await page.getByRole("radio", { name: "Imagem" }).click();
    expect(await hook(page, "return d.media.type;")).toBe("none");
    expect(await lastHistory(page)).toBe("mídia da tela");
    await page.getByText("Papel de parede de fábrica, na cor do aparelho.").waitFor();
  });

  it("asks before switching the model of a device that shows a site; cancelling keeps it", async () => {
    const page = await openEditor();
    await hook(page, `s.updateDevice(d.id, { media: ${SITE} }); s.select(null);`);
    const pill = page.getByTestId("device-model-pill");
    expect(await pill.textContent()).toBe("iPhone 17 Pro");

    const choosePixel = async () => {
      await pill.click();
      const picker = page.getByTestId("model-picker");
      await picker.waitFor();
      await page.getByRole("searchbox", { name: "Procurar aparelho" }).fill("zzz");
      await picker.getByText("Nenhum aparelho com esse nome.").waitFor();
      await page.getByRole("searchbox", { name: "Procurar aparelho" }).fill("pixel");
      await picker.getByRole("button", { name: /Pixel 4a/ }).click();
      await page.getByTestId("confirm-dialog").waitFor();
    };

    await choosePixel();
    await page.screenshot({ path: resolve(shots, "screens-switch-confirm.png") });
    await page.getByRole("button", { name: "Cancelar" }).click();
    expect(await hook(page, "return d.modelId;")).toBe("iphone-17-pro");
    expect(await hook(page, "return s.past.length;")).toBe(0);
    expect(await page.getByTestId("model-picker").count()).toBe(0);

    // Going on switches, selects the device and records the site again for the new screen
    // (which fails outside the application, in red, without staying busy).
    await choosePixel();
    await page.getByRole("button", { name: "Trocar e regravar" }).click();
    expect(await hook(page, "return [d.modelId, s.selectedId === d.id];")).toEqual([
      "pixel-4a",
      true,
    ]);
    expect(await lastHistory(page)).toBe("trocar device");
    await expect.poll(() => pill.textContent()).toBe("Pixel 4a");
    await expect
      .poll(() => page.getByTestId("screen-tab").getByRole("alert").textContent())
      .toBe("A gravação de sites só funciona no aplicativo");
    expect(
      await page
        .getByTestId("screen-tab")
        .getByRole("button", { name: "Gravar", exact: true })
        .count(),
    ).toBe(1);
  });

  it("shows the model picker with groups and the current model highlighted", async () => {
    const page = await openEditor();
    const pill = page.getByTestId("device-model-pill");
    expect(await pill.getAttribute("title")).toBe("Modelo do aparelho");
    await pill.click();
    const picker = page.getByTestId("model-picker");
    await picker.waitFor();
    // A tooltip left on the pill would cover the picker's first row.
    expect(await pill.getAttribute("title")).toBeNull();
    expect(await picker.getByRole("heading").allTextContents()).toEqual([
      "Telefones",
      "Tablets",
      "Notebooks",
      "Relógios",
      "Desktops",
    ]);
    expect(await picker.locator("[aria-current]").textContent()).toContain("iPhone 17 Pro");
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(shots, "screens-model-picker.png") });
    await page.keyboard.press("Escape");
    expect(await picker.count()).toBe(0);
  });
});

describe("frame-format picker", () => {
  it("shows a ratio outside the list as it is, and 1:1 changes the output size", async () => {
    const page = await openEditor();
    await hook(page, `s.setAspectRatio("custom");`);
    const pill = page.getByTestId("frame-format-pill");
    await expect.poll(() => pill.textContent()).toBe("custom");
    await hook(page, `s.setAspectRatio("16:9");`);
    await expect.poll(() => pill.textContent()).toBe("Tela 16:9");

    expect(await pill.getAttribute("title")).toBe("Formato do quadro");
    await pill.click();
    const menu = page.getByTestId("frame-format-menu");
    await menu.waitFor();
    expect(await pill.getAttribute("title")).toBeNull();
    expect(await menu.getByRole("option").allTextContents()).toEqual([
      "16:9Tela",
      "4:3Tela",
      "21:9Cinema",
      "1:1Quadrado",
      "9:16Story",
      "3:4Retrato",
    ]);
    await page.waitForTimeout(400);
    await page.screenshot({ path: resolve(shots, "screens-frame-formats.png") });
    await menu.getByRole("option", { name: "Quadrado 1:1" }).click();
    expect(
      await hook(
        page,
        "return [s.project.aspectRatio, s.project.outputWidth, s.project.outputHeight];",
      ),
    ).toEqual(["1:1", 1080, 1080]);
    expect(await lastHistory(page)).toBe("formato do quadro");
    await expect.poll(() => pill.textContent()).toBe("Quadrado");
    expect(await menu.count()).toBe(0);
    expect(await pill.getAttribute("title")).toBe("Formato do quadro");
  });
});
