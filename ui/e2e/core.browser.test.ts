// The interface core in a real Chromium: the language comes from the browser's own
// language and local storage, and number formatting and picker order use the browser's
// locale data rather than Node's.
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "./helpers/chromium";
import { createServer, type ViteDevServer } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { resolve } from "node:path";

let server: ViteDevServer;
let base: string;
let browser: Browser;

beforeAll(async () => {
  server = await createServer({
    configFile: false,
    root: resolve(__dirname, ".."),
    logLevel: "silent",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false },
    optimizeDeps: { noDiscovery: true, include: [] },
    plugins: [
      {
        name: "blank-page",
        configureServer(s) {
          s.middlewares.use("/__blank", (_req, res) => {
            res.setHeader("content-type", "text/html");
            res.end("<!doctype html><title>core</title>");
          });
        },
      },
    ],
  });
  await server.listen();
  const address = server.httpServer!.address();
  if (!address || typeof address === "string") throw new Error("no port");
  base = `http://127.0.0.1:${address.port}`;
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function openPage(locale: string): Promise<Page> {
  const context = await browser.newContext({ locale });
  const page = await context.newPage();
  await page.goto(`${base}/__blank`);
  return page;
}

/** Language state of a freshly loaded interface core in the page. */
function readCore(page: Page) {
  return page.evaluate<{ idioma: string; untitled: string; number: string }>(`(async () => {
    const i18n = await import("/model/i18n/index.ts");
    return {
      idioma: i18n.languageStore.getState().idioma,
      untitled: i18n.translate("Sem título"),
      number: i18n.formatNumber(12.34, 1),
    };
  })()`);
}

describe("interface language in the browser", () => {
  it.each([
    ["pt-BR", "pt", "Sem título", "12,3"],
    ["pt-PT", "pt", "Sem título", "12,3"],
    ["es-ES", "en", "Untitled", "12.3"],
    ["en-US", "en", "Untitled", "12.3"],
  ])("a %s browser starts in %s", async (locale, idioma, untitled, number) => {
    const page = await openPage(locale);
    expect(await readCore(page)).toEqual({ idioma, untitled, number });
    await page.context().close();
  });

  it("remembers the choice across reloads and ignores unknown values", async () => {
    const page = await openPage("pt-BR");
    await page.evaluate(`import("/model/i18n/index.ts").then((i18n) =>
      i18n.languageStore.getState().definirIdioma("en"))`);
    expect(await page.evaluate(() => localStorage.getItem("pravelin.idioma"))).toBe("en");
    await page.reload();
    expect((await readCore(page)).idioma).toBe("en");
    await page.evaluate(() => localStorage.setItem("pravelin.idioma", "fr"));
    await page.reload();
    expect((await readCore(page)).idioma).toBe("pt");
    await page.context().close();
  });
});

describe("device catalog in the browser", () => {
  it("sorts the pickers with the browser's pt-BR collation", async () => {
    const page = await openPage("en-US");
    const { picker, source } = await page.evaluate<{ picker: string[]; source: string[] }>(
      `import("/model/catalog/index.ts").then((catalog) => ({
        picker: catalog.pickerModels.map((m) => m.id),
        source: catalog.catalogEntries.filter((e) => !e.hidden).map((e) => e.id),
      }))`,
    );
    expect(picker).toEqual(source);
    await page.context().close();
  });
});
