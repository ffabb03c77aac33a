// Recorded-site figures: how long recording takes against the video's length, and how
// long the frame cache takes to serve a frame while scrubbing in Chromium.
//
//   node bench/sites/bench.mjs    (run from the repository root, after a build)
import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const ui = join(root, "ui");
const require = createRequire(join(ui, "package.json"));
const { chromium } = require("playwright-core");
const { createServer } = await import(require.resolve("vite"));

const arch = process.arch === "arm64" ? "aarch64" : "x86_64";
const recorder = join(root, `shell/binaries/pagereel-${arch}-unknown-linux-gnu`);
const [W, H, SCALE, SAFE] = [393, 852, 3, 59];
const dir = mkdtempSync(join(tmpdir(), "pravelin-bench-sites-"));
const video = join(dir, "tall.mp4");

// A 6,000-pixel page of numbered bands with some text, served on loopback.
const colours = ["#e63946", "#f1faee", "#a8dadc", "#457b9d", "#1d3557"];
const bands = Array.from(
  { length: 30 },
  (_, i) =>
    `<section style="height:200px;background:${colours[i % 5]};font:24px sans-serif;padding:0 16px;box-sizing:border-box">` +
    `<h2 style="margin:0">Seção ${i}</h2><p>${"Texto de exemplo para a rolagem. ".repeat(6)}</p></section>`,
).join("");
const html = `<!doctype html><html><body style="margin:0">${bands}</body></html>`;
const pages = createHttpServer((_q, r) => r.end(html));
await new Promise((ok) => pages.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${pages.address().port}/`;

const started = performance.now();
await promisify(execFile)("xvfb-run", ["-a", recorder, url, W, H, SCALE, SAFE, video].map(String));
const wall = (performance.now() - started) / 1000;
const duration = Number(
  execFileSync("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", video]),
);
pages.close();
const size = readFileSync(video).byteLength;
console.log(`recording 393×852×3, 6000 px page: ${wall.toFixed(2)} s for ${duration.toFixed(2)} s of video`);
console.log(`  ratio ${(wall / duration).toFixed(2)} (target < 0.5), file ${(size / 1e6).toFixed(2)} MB`);

const server = await createServer({
  configFile: false,
  root: ui,
  logLevel: "silent",
  server: { host: "127.0.0.1", port: 0, hmr: false },
  optimizeDeps: { entries: ["e2e/sitesPage.ts"] },
  plugins: [
    {
      name: "bench",
      configureServer(s) {
        s.middlewares.use("/__blank", (_q, r) => r.end("<!doctype html><title>bench</title>"));
        s.middlewares.use("/__recording.mp4", (_q, r) => r.end(readFileSync(video)));
      },
    },
  ],
});
await server.listen();
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`http://127.0.0.1:${server.httpServer.address().port}/__blank`);
  const figures = await page.evaluate(
    `import("/e2e/sitesPage.ts").then((m) => m.scrubBench(${duration}, ${Math.round(W * SCALE) + 1}, ${H * SCALE}, 7))`,
  );
  for (const [name, f] of Object.entries(figures)) {
    console.log(
      `scrub ${name.padEnd(8)}: ${f.mean.toFixed(1)} ms mean, ${f.median.toFixed(1)} median, ${f.p95.toFixed(1)} p95 per served frame (${f.decoded} frames decoded)`,
    );
  }
  console.log("  target: under 30 ms per served frame scrubbing forward within 0.6 s");
} finally {
  await browser.close();
  await server.close();
  rmSync(dir, { recursive: true, force: true });
}
