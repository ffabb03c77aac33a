// Makes the pictures the interface ships: a turntable strip per model and per scene family,
// a preview strip per animation preset and the studio's pre-filtered environment, drawn by the interface's own strip renderer in headless
// Chromium against the generated model library. Usage: generate.ts <output folder>
import { mkdirSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import type { Page } from "playwright-core";
import { createServer } from "vite";
import { deviceModels } from "../../model/catalog";
import { animPresets, scenePresets } from "../../model/presets";
import { launchChromium, WEBGL_ARGS } from "../../e2e/helpers/chromium";

const UI = resolve(import.meta.dirname, "../..");
const out = resolve(process.argv[2] ?? resolve(UI, "public"));
// One browser per worker: a browser draws every page's WebGL in its one GPU process, so pages
// of one browser wait for each other while separate browsers draw side by side. Each worker
// keeps two pictures in flight, so loading, parsing and encoding overlap the drawing.
const WORKERS = Number(process.env.TURNTABLE_WORKERS ?? 3);
const IN_FLIGHT = Number(process.env.TURNTABLE_IN_FLIGHT ?? 2);

type Job = { kind: "model" | "family" | "preset" | "environment"; id: string; file: string };

const only = process.env.TURNTABLE_ONLY?.split(",");
const allJobs: Job[] = [
  { kind: "environment", id: "studio", file: "environment/studio.bin" },
  // Hidden models too: a saved project may still use one.
  ...deviceModels.map((m) => ({
    kind: "model" as const,
    id: m.id,
    file: `turntables/${m.id}.webp`,
  })),
  ...scenePresets.map((f) => ({
    kind: "family" as const,
    id: f.id,
    file: `turntables/cena-${f.id}.webp`,
  })),
  ...animPresets.map((p) => ({
    kind: "preset" as const,
    id: p.id,
    file: `preset-previews/${p.id}.webp`,
  })),
];
// Scene families (several models each) first, so no worker is left with a long one at the end.
const jobs = (only ? allJobs.filter((j) => only.includes(j.id)) : allJobs).sort(
  (a, b) => Number(b.kind === "family") - Number(a.kind === "family"),
);

const started = performance.now();
mkdirSync(resolve(out, "turntables"), { recursive: true });
mkdirSync(resolve(out, "preset-previews"), { recursive: true });
mkdirSync(resolve(out, "environment"), { recursive: true });

const server = await createServer({
  configFile: resolve(UI, "vite.config.ts"),
  root: UI,
  logLevel: "error",
  server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false },
  optimizeDeps: { entries: ["tools/turntables/page.html"] },
});
await server.listen();
const address = server.httpServer!.address();
if (!address || typeof address === "string") throw new Error("no port");
const base = `http://127.0.0.1:${address.port}`;
const browsers = await Promise.all(
  Array.from({ length: WORKERS }, () => launchChromium(WEBGL_ARGS)),
);
const failures: string[] = [];
try {
  const queue = [...jobs];
  await Promise.all(
    browsers.map(async (browser) => {
      const page = await browser.newPage();
      page.on("pageerror", (e) => console.error("turntables:", e.message));
      // On a fresh clone the dev server transforms the page's whole module graph on first
      // request; on a busy machine (load ~50 on 8 cores) the "load" event alone took 24 s.
      // The page says when it is ready, so one deadline covers loading and set-up alike.
      await page.goto(`${base}/tools/turntables/page.html`, { waitUntil: "commit" });
      await page.waitForFunction(() => document.title === "ready", null, { timeout: 180_000 });
      if (process.env.TURNTABLE_VERBOSE)
        console.log(`page ready at ${(performance.now() - started).toFixed(0)} ms`);
      await Promise.all(Array.from({ length: IN_FLIGHT }, () => drain(page)));
      await page.close();
    }),
  );
  async function drain(page: Page) {
    for (let job = queue.shift(); job; job = queue.shift()) {
      const { kind, id, file } = job;
      const t0 = performance.now();
      try {
        const data = await page.evaluate(
          ([k, i]) =>
            (
              window as unknown as { turntables: Record<string, (id: string) => Promise<string>> }
            ).turntables[k](i),
          [kind, id] as const,
        );
        writeFileSync(resolve(out, file), Buffer.from(data, "base64"));
        if (process.env.TURNTABLE_VERBOSE)
          console.log(`${file} ${(performance.now() - t0).toFixed(0)} ms`);
      } catch (e) {
        failures.push(`${file}: ${e instanceof Error ? e.message.split("\n")[0] : String(e)}`);
      }
    }
  }
} finally {
  await Promise.all(browsers.map((b) => b.close()));
  await server.close();
}
const seconds = ((performance.now() - started) / 1000).toFixed(1);
console.log(`turntables: ${jobs.length - failures.length} pictures in ${seconds} s`);
if (failures.length > 0) {
  for (const f of failures) console.error(`turntables: falhou ${f}`);
  process.exit(1);
}
