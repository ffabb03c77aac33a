// The home screen in a real Chromium against a fresh build of the interface: recent files
// and drafts read from an in-memory file store the page is given before start-up, new
// projects from the device list, and the language switch.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { startPreviewServer, type TestServer } from "./helpers/server";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, WEBGL_ARGS } from "./helpers/chromium";
import { serializeProject } from "../model/files/format";
import { createDefaultProject } from "../model/project";

const ui = resolve(__dirname, "..");
// A 2 × 1 PNG: the thumbnail a saved file carries.
const THUMBNAIL =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP4z8DwHwyBDABJ+gX7hWJHvgAAAABJRU5ErkJggg==";

let outDir: string;
let server: TestServer;
let base: string;
let browser: Browser;
let pageErrors: string[] = [];

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "pravelin-home-"));
  await build({ root: ui, logLevel: "silent", build: { outDir, emptyOutDir: true } });
  server = await startPreviewServer({ outDir });
  base = server.base;
  browser = await launchChromium(WEBGL_ARGS);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

afterEach(() => {
  expect(pageErrors).toEqual([]);
  pageErrors = [];
});

interface Seed {
  files?: Record<string, string>;
  recents?: { path: string; name: string; at: string }[];
  drafts?: { id: string; path: string; name: string; at: string }[];
}

/** A local time of today, so every seeded entry reads "hoje, …" whenever the test runs. */
function today(hours: number, minutes: number): Date {
  const d = new Date();
  d.setHours(hours, minutes, 0, 0);
  return d;
}

function projectFile(name: string, thumbnail?: string) {
  return serializeProject({ ...createDefaultProject(), name }, thumbnail, today(0, 30));
}

/** The application as a user finds it, with lists in local storage and files on "disk". */
async function openHome(seed: Seed, locale = "pt-BR"): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale });
  const page = await context.newPage();
  page.setDefaultTimeout(30_000);
  page.on("pageerror", (e) => pageErrors.push(e.message));
  await page.addInitScript((s: Seed) => {
    (window as unknown as Record<string, unknown>).__pravelinTestFiles = s.files ?? {};
    if (s.recents) localStorage.setItem("pravelin.recents", JSON.stringify(s.recents));
    if (s.drafts) localStorage.setItem("pravelin.rascunhos", JSON.stringify(s.drafts));
  }, seed);
  await page.goto(`${base}/?test&lite`);
  await page.getByRole("button", { name: /Novo projeto|New project/ }).waitFor();
  return page;
}

/** The document store's state and the editor's project, read through the test hook. */
function documentState(page: Page) {
  return page.evaluate(() => {
    const hook = (window as unknown as { __pravelinTest: Record<string, { getState(): never }> })
      .__pravelinTest;
    const doc = hook.document.getState() as { home: boolean; path: string | null };
    const editor = hook.editor.getState() as {
      project: { name: string; devices: { modelId: string }[] };
    };
    return {
      home: doc.home,
      path: doc.path,
      rascunhoId: (doc as unknown as { rascunhoId: string | null }).rascunhoId,
      name: editor.project.name,
      models: editor.project.devices.map((d) => d.modelId),
    };
  });
}

const cardNames = (page: Page) => page.locator("li [title^='/']").allTextContents();

const recentSeed: Seed = {
  files: {
    "/projetos/Lançamento.pravelin": projectFile("Lançamento", THUMBNAIL),
    "/dados/rascunhos/r1.pravelin": projectFile("Ideia solta"),
  },
  drafts: [
    {
      id: "r1",
      path: "/dados/rascunhos/r1.pravelin",
      name: "Ideia solta",
      at: today(0, 20).toISOString(),
    },
  ],
  recents: [
    { path: "/projetos/Lançamento.pravelin", name: "Lançamento", at: today(0, 30).toISOString() },
    { path: "/projetos/Apagado.pravelin", name: "Apagado", at: today(0, 10).toISOString() },
  ],
};

describe("recent files and drafts", () => {
  it("lists drafts and files newest first with their previews and dates", async () => {
    const page = await openHome(recentSeed);
    await expect
      .poll(() => page.getByRole("tab", { name: "Recentes" }).getAttribute("aria-selected"))
      .toBe("true");
    expect(await cardNames(page)).toEqual(["Lançamento", "Ideia solta", "Apagado"]);

    const file = page.locator("li", { hasText: "Lançamento" });
    await expect.poll(() => file.locator("img").getAttribute("src")).toBe(THUMBNAIL);
    expect(await file.textContent()).toMatch(/hoje, 00:30$/);
    expect(await page.locator("li", { hasText: "Ideia solta" }).textContent()).toMatch(
      /Rascunho · hoje, 00:30$/,
    );
    expect(await page.getByTitle("/projetos/Apagado.pravelin").textContent()).toBe("Apagado");
    await page.context().close();
  });

  it("greys out a file that is gone, refuses to open it, and removes it from the list", async () => {
    const page = await openHome(recentSeed);
    const gone = page.locator("li", { hasText: "Apagado" });
    await expect.poll(() => gone.textContent()).toContain("Arquivo não encontrado");
    const open = gone.getByRole("button").first();
    expect(await open.isDisabled()).toBe(true);
    await open.click({ force: true });
    expect((await documentState(page)).home).toBe(true);

    await gone.hover();
    await gone.getByRole("button", { name: "Remover da lista" }).click();
    await expect.poll(() => cardNames(page)).toEqual(["Lançamento", "Ideia solta"]);
    const stored = await page.evaluate(() => localStorage.getItem("pravelin.recents"));
    expect(JSON.parse(stored!).map((r: { name: string }) => r.name)).toEqual(["Lançamento"]);
    await page.context().close();
  });

  it("opens a recent file and leaves the home screen", async () => {
    const page = await openHome(recentSeed);
    await page.locator("li", { hasText: "Lançamento" }).getByRole("button").first().click();
    await expect
      .poll(() => documentState(page))
      .toMatchObject({
        home: false,
        path: "/projetos/Lançamento.pravelin",
        name: "Lançamento",
      });
    await expect.poll(() => page.getByRole("tab", { name: "Recentes" }).count()).toBe(0);
    await page.context().close();
  });

  it("opens a draft as unsaved work and discards another", async () => {
    const seed: Seed = {
      ...recentSeed,
      files: { ...recentSeed.files, "/dados/rascunhos/r2.pravelin": projectFile("Velho") },
      drafts: [
        ...recentSeed.drafts!,
        {
          id: "r2",
          path: "/dados/rascunhos/r2.pravelin",
          name: "Velho",
          at: today(0, 5).toISOString(),
        },
      ],
    };
    const page = await openHome(seed);
    const old = page.locator("li", { hasText: "Velho" });
    await old.hover();
    await old.getByRole("button", { name: "Descartar rascunho" }).click();
    await expect.poll(() => cardNames(page)).toEqual(["Lançamento", "Ideia solta", "Apagado"]);
    const removed = await page.evaluate(() => {
      const hook = (
        window as unknown as { __pravelinTest: { files: { files: Map<string, string> } } }
      ).__pravelinTest;
      return !hook.files.files.has("/dados/rascunhos/r2.pravelin");
    });
    expect(removed).toBe(true);

    await page.locator("li", { hasText: "Ideia solta" }).getByRole("button").first().click();
    await expect
      .poll(() => documentState(page))
      .toMatchObject({
        home: false,
        path: null,
        rascunhoId: "r1",
        name: "Ideia solta",
      });
    await page.context().close();
  });
});

describe("new project from a device model", () => {
  it("starts on the device list when nothing is recent, filters it, and opens the model", async () => {
    const page = await openHome({});
    await expect
      .poll(() => page.getByRole("tab", { name: "Modelos" }).getAttribute("aria-selected"))
      .toBe("true");
    expect(await page.getByText("Nenhum projeto ainda.", { exact: false }).count()).toBe(0);
    const names = () =>
      page.$$eval("button[title^='Novo projeto com ']", (tiles) =>
        tiles.map((b) => b.getAttribute("title")!.slice("Novo projeto com ".length)),
      );

    await page.getByRole("button", { name: "Todas as marcas" }).click();
    await page.getByRole("menuitemcheckbox", { name: /Microsoft/ }).click();
    await expect.poll(names).toEqual(["Surface Laptop 4"]);
    // With a brand chosen the types stand inline, each with its count.
    const laptops = page.getByRole("button", { name: /^Notebooks 1$/ });
    expect(await laptops.isEnabled()).toBe(true);
    expect(await page.getByRole("button", { name: /^Telefones 0$/ }).isDisabled()).toBe(true);

    // A search no Microsoft model matches lets go of the brand.
    const search = page.getByRole("searchbox", { name: "Procurar aparelho" });
    await search.fill("GALAXY S25");
    await expect.poll(names).toEqual(["Galaxy S25", "Galaxy S25+"]);
    expect(await page.getByRole("button", { name: "Todas as marcas" }).count()).toBe(1);

    await search.fill("nada disso");
    await expect.poll(() => page.getByText("Nenhum aparelho com esse nome.").count()).toBe(1);

    await search.fill("s25+");
    await page.getByTitle("Novo projeto com Galaxy S25+").click();
    await expect
      .poll(() => documentState(page))
      .toMatchObject({
        home: false,
        path: null,
        models: ["galaxy-s25-plus"],
      });
    await page.context().close();
  });

  it("a press outside closes an open drop-down", async () => {
    const page = await openHome({});
    await page.getByRole("button", { name: "Todos os tipos" }).click();
    const menu = page.getByRole("menu");
    await menu.waitFor();
    expect(await menu.getByRole("menuitemcheckbox").allTextContents()).toEqual([
      "Todos",
      "Telefones35",
      "Tablets6",
      "Notebooks9",
      "Relógios3",
      "Desktops2",
    ]);
    await page.mouse.click(20, 880);
    await menu.waitFor({ state: "detached" });
    expect((await documentState(page)).home).toBe(true);
    await page.context().close();
  });
});

describe("language switch", () => {
  it("switches every text and remembers the choice", async () => {
    const page = await openHome(recentSeed);
    const group = page.getByRole("radiogroup", { name: "Idioma / Language" });
    const pt = group.getByRole("radio", { name: "Português" });
    const en = group.getByRole("radio", { name: "English" });
    expect(await pt.getAttribute("aria-checked")).toBe("true");
    expect(await pt.getAttribute("lang")).toBe("pt-BR");
    expect(await en.getAttribute("lang")).toBe("en-US");

    await page.getByRole("button", { name: "Abrir arquivo…" }).click();
    await expect
      .poll(() => page.getByRole("alert").textContent())
      .toBe("Abrir só funciona no aplicativo");

    await en.click();
    expect(await en.getAttribute("aria-checked")).toBe("true");
    await page.getByRole("button", { name: "New project" }).waitFor();
    expect(await page.getByRole("tab").allTextContents()).toEqual(["Recent", "Devices"]);
    expect(await page.getByRole("alert").textContent()).toBe("Opening only works in the app");
    expect(await page.locator("li", { hasText: "Ideia solta" }).textContent()).toMatch(
      /Draft · today, 12:30 AM$/,
    );
    await expect
      .poll(() => page.locator("li", { hasText: "Apagado" }).textContent())
      .toContain("File not found");
    expect(await page.evaluate(() => localStorage.getItem("pravelin.idioma"))).toBe("en");
    await page.context().close();
  });
});
