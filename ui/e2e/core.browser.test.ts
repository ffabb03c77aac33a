// The interface core in a real Chromium: the language comes from the browser's own
// language and local storage, and number formatting and picker order use the browser's
// locale data rather than Node's.
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "./helpers/chromium";
import { blankPage, startDevServer, type TestServer } from "./helpers/server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

let server: TestServer;
let base: string;
let browser: Browser;

beforeAll(async () => {
  server = await startDevServer({ routes: { "/__blank": blankPage("core") } });
  base = server.base;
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
