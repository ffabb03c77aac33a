// Drives the built interface in Debian's Chromium through `vite preview`.
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";

const require = createRequire(`${process.cwd()}/`);
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const pw = await load("playwright-core");
const chromium = pw.chromium ?? pw.default.chromium;
const { preview } = await load("vite");

// BENCH_DIST serves another build (to compare two), else dist/.
const server = await preview({
  root: process.cwd(),
  logLevel: "silent",
  ...(process.env.BENCH_DIST && { build: { outDir: process.env.BENCH_DIST } }),
  preview: { host: "127.0.0.1", port: 0, strictPort: false, open: false },
});
const { port } = server.httpServer.address();
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--use-gl=swiftshader",
    "--enable-unsafe-swiftshader",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
  ],
});
const openEditor = async () => {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 900 },
    locale: "pt-BR",
  });
  page.setDefaultTimeout(600_000);
  await page.goto(`http://127.0.0.1:${port}/?test&lite`);
  await page.getByRole("button", { name: "Novo projeto" }).first().click();
  await page.getByTestId("editor").waitFor();
  return page;
};
try {
  // Catalogue tab: from the click to the first paint with every tile laid out, in fresh pages
  // (nothing decoded yet); the median of a few, as software WebGL and other work add noise.
  const paints = [];
  let tiles = 0;
  for (let run = 0; run < 5; run++) {
    const fresh = await openEditor();
    await fresh.waitForTimeout(1000);
    const paint = await fresh.evaluate(async () => {
      const tab = [...document.querySelectorAll('[role="tab"]')].find(
        (t) => t.textContent === "Aparelhos",
      );
      const t0 = performance.now();
      tab.dispatchEvent(
        new PointerEvent("pointerdown", { bubbles: true, button: 0 }),
      );
      tab.dispatchEvent(
        new MouseEvent("mousedown", { bubbles: true, button: 0 }),
      );
      tab.click();
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      return {
        ms: performance.now() - t0,
        tiles: document.querySelectorAll("[data-testid=model-tile]").length,
      };
    });
    paints.push(paint.ms);
    tiles = paint.tiles;
    await fresh.close();
  }
  const sorted = [...paints].sort((a, b) => a - b);
  console.log(
    `catalogue tab, ${tiles} tiles: first paint ${sorted[2].toFixed(0)} ms (median of ${paints.map((p) => p.toFixed(0)).join(", ")})`,
  );
  const page = await openEditor();

  // One live strip: a model and colour nothing has drawn yet (the first includes the renderer's
  // set-up and shader compilation, the second is the steady cost).
  const strip = await page.evaluate(async () => {
    const t = window.__pravelinTest.turntables;
    const time = async (id, color) => {
      const entry = t.getDeviceModel(id);
      await fetch(`/models/${id}.glb`);
      const t0 = performance.now();
      await t.renderTurntableStrip(entry, color);
      return performance.now() - t0;
    };
    return {
      first: await time("iphone-16", "#123456"),
      next: await time("ipad-mini-6", "#654321"),
    };
  });
  console.log(
    `live strip (24 frames, 176 px): first ${strip.first.toFixed(0)} ms, next ${strip.next.toFixed(0)} ms`,
  );
} finally {
  await browser.close();
  await server.close();
}
