// Drags a number field of the inspector in Debian's Chromium and reports, per display frame, the
// time from the field's update to React's commit, and which components each commit ran.
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../ui");
const require = createRequire(`${ui}/`);
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const pw = await load("playwright-core");
const chromium = pw.chromium ?? pw.default.chromium;
const { build, preview } = await load("vite");
const react = (await load("@vitejs/plugin-react")).default;

const outDir = resolve(here, "../../build/bench-inspector");
const config = {
  root: here,
  configFile: false,
  logLevel: "warn",
  plugins: [react()],
  resolve: {
    // The page's own React is the interface's; commits are timed by the profiling build.
    alias: [
      {
        find: /^react-dom\/client$/,
        replacement: resolve(ui, "node_modules/react-dom/profiling.js"),
      },
      {
        find: /^react$/,
        replacement: resolve(ui, "node_modules/react/index.js"),
      },
      {
        find: /^react\/jsx-runtime$/,
        replacement: resolve(ui, "node_modules/react/jsx-runtime.js"),
      },
    ],
  },
  // Component names stay readable so the commits can be told apart.
  build: { outDir, emptyOutDir: true, minify: false },
};
await build(config);
const server = await preview({
  ...config,
  preview: { host: "127.0.0.1", port: 0, strictPort: false },
});
const { port } = server.httpServer.address();
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
});
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
try {
  const page = await browser.newPage({
    viewport: { width: 600, height: 900 },
    locale: "pt-BR",
  });
  await page.goto(`http://127.0.0.1:${port}/`);
  const scale = page.getByRole("textbox", { name: "Escala", exact: true }).locator("..");
  await scale.waitFor();
  const box = await scale.boundingBox();
  const y = box.y + box.height / 2;
  await page.evaluate(() => {
    window.__bench.frames.length = 0;
    window.__rendered.length = 0;
  });
  const cdp = process.env.PROFILE ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.start");
  }
  await page.mouse.move(box.x + 10, y);
  await page.mouse.down();
  const MOVES = 240;
  for (let i = 1; i <= MOVES; i++) {
    // Back and forth across the field, a display frame apart.
    const phase = (i % 120) / 120;
    await page.mouse.move(
      box.x + 10 + (box.width - 20) * (phase < 0.5 ? phase * 2 : 2 - phase * 2),
      y,
    );
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  await page.mouse.up();
  if (cdp) {
    const { profile } = await cdp.send("Profiler.stop");
    const self = new Map();
    const dt = profile.timeDeltas;
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    profile.samples.forEach((id, i) => {
      const n = byId.get(id);
      const k = `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber}`;
      self.set(k, (self.get(k) ?? 0) + (dt[i] ?? 0) / 1000);
    });
    console.log(
      [...self]
        .sort((a, b) => b[1] - a[1])
        .slice(0, 25)
        .map(([k, v]) => `${v.toFixed(1)} ms  ${k}`)
        .join("\n"),
    );
  }
  const { frames, rendered, scaleTrack, updates, renders } = await page.evaluate(() => ({
    frames: window.__bench.frames,
    updates: window.__bench.updates,
    renders: window.__bench.renders,
    rendered: window.__rendered,
    scaleTrack: window.__bench.editor.getState().project.tracks[6].keyframes.length,
  }));
  const sorted = [...frames].sort((a, b) => a - b);
  const med = (list) =>
    quantile(
      [...list].sort((a, b) => a - b),
      0.5,
    );
  const p95 = (list) =>
    quantile(
      [...list].sort((a, b) => a - b),
      0.95,
    );
  const counts = {};
  for (const names of rendered) for (const n of names) counts[n] = (counts[n] ?? 0) + 1;
  const fieldRenders = counts.SceneNumberField ?? 0;
  console.log(`inspector drag: ${frames.length} frames with a commit of ${MOVES} pointer moves`);
  console.log(
    `  store update + React commit per frame: median ${quantile(sorted, 0.5).toFixed(2)} ms, p95 ${quantile(sorted, 0.95).toFixed(2)} ms, max ${sorted.at(-1).toFixed(2)} ms (target < 4 ms)`,
  );
  console.log(
    `  of which the store action: median ${med(updates).toFixed(2)} ms, p95 ${p95(updates).toFixed(2)} ms; React render: median ${med(renders).toFixed(2)} ms, p95 ${p95(renders).toFixed(2)} ms`,
  );
  console.log(
    `  number fields re-rendered per commit: ${(fieldRenders / Math.max(1, rendered.length)).toFixed(2)} (only "Escala" changes)`,
  );
  console.log(`  components run over all commits: ${JSON.stringify(counts)}`);
  console.log(`  keys on the dragged track afterwards: ${scaleTrack}`);
} finally {
  await browser.close();
  await server.httpServer.close();
}
