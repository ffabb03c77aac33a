// Drives the built interface in Debian's Chromium through `vite preview`.
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";

const require = createRequire(`${process.cwd()}/`);
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const pw = await load("playwright-core");
const chromium = pw.chromium ?? pw.default.chromium;
const { preview } = await load("vite");

const FRAMES = Number(process.env.FRAMES ?? 60);
const server = await preview({
  root: process.cwd(),
  // PROFILE_DIST: an unminified build to profile with (see PROFILE below).
  ...(process.env.PROFILE_DIST ? { build: { outDir: process.env.PROFILE_DIST } } : {}),
  logLevel: "silent",
  preview: { host: "127.0.0.1", port: 0, strictPort: false, open: false },
});
const { port } = server.httpServer.address();
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  // No GPU and no software WebGL: the 3D viewport (measured by bench/render) stays out of the
  // figures, which are then the editor's own React work.
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
  ],
});
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: "pt-BR" });
  page.setDefaultTimeout(300_000);
  await page.goto(`http://127.0.0.1:${port}/?test&lite`);
  await page.getByRole("button", { name: "Novo projeto" }).first().click();
  await page.getByTestId("timeline").waitFor();

  // The project, the helpers and the row model's figures; the two per-frame runs follow, each
  // under a trace that tells the browser's own style, layout and paint time per frame.
  const model = await page.evaluate(async () => {
    const h = window.__pravelinTest;
    const editor = h.editor;
    // 12 devices, every track keyed 200 times, one key every 0.05 s.
    const base = editor.getState().project;
    const device = base.devices[0];
    const devices = Array.from({ length: 12 }, (_, i) => ({
      ...structuredClone(device),
      id: `bench-${i}`,
      name: `Device ${i + 1}`,
      position: [i * 4 - 22, 0, 0],
    }));
    const paths = ["position.0", "position.1", "position.2", "rotation.0", "rotation.1", "rotation.2", "scale", "opacity"];
    let n = 0;
    const tracks = devices.flatMap((d) =>
      paths.map((property) => ({
        id: `tr-${n++}`,
        targetId: d.id,
        property,
        enabled: true,
        keyframes: Array.from({ length: 200 }, (_, k) => ({
          id: `k-${n}-${k}`,
          t: k * 0.05,
          value: Math.sin(k / 7) * (property === "scale" || property === "opacity" ? 0.2 : 4) + (property === "scale" || property === "opacity" ? 0.8 : 0),
          easing: { kind: "easeInOut" },
        })),
      })),
    );
    editor.getState().loadProject({ ...base, devices, tracks, duration: 10, fps: 30 });
    editor.getState().setTimelineZoom(1);
    editor.getState().select(devices[0].id);
    // Every row open.
    const toggles = Object.fromEntries(devices.map((d) => [d.id, true]));
    h.timeline.view.setState({ rowToggles: toggles, togglesFor: devices[0].id });

    const nextTask = () => new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = r; c.port2.postMessage(0); });
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    await frame();
    await nextTask();
    const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
    const p95 = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length * 0.95)]; };

    // Row model: the full model cold (new cache) and warm, and the layout the panel rebuilds
    // when the project changes (warm: a drag's case).
    const state = editor.getState();
    const view = h.timeline.view.getState();
    const cold = [];
    const warm = [];
    const layout = [];
    const cache = new h.timeline.TimesCache();
    const layoutCache = new h.timeline.TimesCache();
    for (let i = 0; i < 50; i++) {
      let t0 = performance.now();
      h.timeline.buildRows(state.project, i * 0.01, view, state.selectedId);
      cold.push(performance.now() - t0);
      t0 = performance.now();
      h.timeline.flattenRows(h.timeline.buildRows(state.project, i * 0.01, view, state.selectedId, cache));
      warm.push(performance.now() - t0);
      if (!h.timeline.layoutRows) continue; // builds from before the layout was its own layer
      t0 = performance.now();
      h.timeline.flattenRows(h.timeline.layoutRows(state.project, view, state.selectedId, layoutCache));
      layout.push(performance.now() - t0);
    }

    /**
     * Per change: the store update (with every synchronous subscriber of the editor, the lane
     * canvas's playhead check included), the panel's own render and commit (its canvas drawing
     * included), and everything until React is done (other panels and the viewport included).
     */
    window.__bench = {
      median,
      p95,
      measure: async (change, frames) => {
        const store = [];
        const panel = [];
        const total = [];
        const draw = [];
        for (let i = 0; i < frames; i++) {
          await frame();
          h.timeline.timing.renderStart = 0;
          h.timeline.timing.lastCommit = 0;
          h.timeline.timing.draw = 0;
          const t0 = performance.now();
          change(i);
          const t1 = performance.now();
          // React flushes store-driven updates in a microtask queued by the change.
          for (let k = 0; k < 5; k++) await Promise.resolve();
          const t2 = performance.now();
          store.push(t1 - t0);
          panel.push(h.timeline.timing.lastCommit);
          draw.push(h.timeline.timing.draw);
          total.push(t2 - t0);
        }
        // Let the last frame paint inside the trace.
        await frame();
        const work = store.map((s, i) => s + panel[i]);
        return {
          store: median(store),
          panel: median(panel),
          draw: median(draw),
          work: median(work),
          workP95: p95(work),
          total: median(total),
        };
      },
    };
    return { cold: median(cold), warm: median(warm), layout: layout.length ? median(layout) : NaN };
  });

  // The browser's own work per frame from a trace: style, layout, paint and the rest of a frame's
  // rendering on the main thread.
  const STAGES = {
    UpdateLayoutTree: "style",
    Layout: "layout",
    PrePaint: "paint",
    Paint: "paint",
    Layerize: "paint",
    "Commit": "paint",
  };
  const traced = async (body) => {
    await browser.startTracing(page, { categories: ["devtools.timeline"] });
    const result = await body();
    const trace = JSON.parse((await browser.stopTracing()).toString("utf8"));
    const events = trace.traceEvents ?? trace;
    const pid = events.find((e) => e.name === "TracingStartedInBrowser")?.args?.data?.frames?.[0]?.processId;
    const sums = { style: 0, layout: 0, paint: 0 };
    for (const e of events) {
      const stage = STAGES[e.name];
      if (!stage || e.ph !== "X" || (pid && e.pid !== pid)) continue;
      sums[stage] += (e.dur ?? 0) / 1000;
    }
    return { ...result, browser: sums };
  };

  // PROFILE=file: a CPU profile of the drag (open it in the browser's developer tools).
  let profiler = null;
  if (process.env.PROFILE) {
    profiler = await page.context().newCDPSession(page);
    await profiler.send("Profiler.enable");
    await profiler.send("Profiler.setSamplingInterval", { interval: 100 });
    await profiler.send("Profiler.start");
  }
  const drag = await traced(() =>
    page.evaluate(async (frames) => {
      const h = window.__pravelinTest;
      const editor = h.editor;
      const devices = editor.getState().project.devices;
      // 500 selected keys: group references on every device and group over the first seconds.
      const groups = ["position", "rotation", "scale", "opacity"];
      const refs = [];
      for (let k = 0; refs.length < 500; k++)
        for (const d of devices) for (const g of groups) if (refs.length < 500) refs.push({ targetId: d.id, groupId: g, t: k * 0.05 });
      editor.getState().setSelection(refs);
      await new Promise((r) => requestAnimationFrame(r));
      const r = await window.__bench.measure((i) => editor.getState().moveSelection(i % 2 === 0 ? 1 / 30 : -1 / 30), frames);
      const canvas = document.querySelector('[data-testid="timeline-lane-canvas"]');
      const diamonds = canvas ? Number(canvas.dataset.diamonds) : document.querySelectorAll('[data-hit="diamond"]').length;
      return { ...r, keys: refs.length, diamonds, lines: document.querySelectorAll("[data-line]").length };
    }, FRAMES),
  );
  if (profiler) {
    const { profile } = await profiler.send("Profiler.stop");
    const { writeFileSync } = await import("node:fs");
    writeFileSync(process.env.PROFILE, JSON.stringify(profile));
  }
  const play = await traced(() =>
    page.evaluate(async (frames) => {
      const editor = window.__pravelinTest.editor;
      editor.getState().setSelection([]);
      await new Promise((r) => requestAnimationFrame(r));
      return window.__bench.measure((i) => editor.getState().setPlayhead((i % 600) / 60), frames);
    }, FRAMES),
  );

  const ms = (v) => `${v.toFixed(2)} ms`;
  console.log(
    `row model (19,200 keys, 12 devices open): full model cold ${ms(model.cold)}, warm ${ms(model.warm)}; ` +
      `layout the panel rebuilds on an edit ${ms(model.layout)} (target < 2 ms)`,
  );
  const line = (what, r, target) =>
    console.log(
      `${what}, per frame: store ${ms(r.store)} + timeline render and commit ${ms(r.panel)} ` +
        `(canvas ${ms(r.draw)}) = ${ms(r.work)} (p95 ${ms(r.workP95)}; target < ${target}); ` +
        `whole editor until React is done ${ms(r.total)}; browser style ${ms(r.browser.style / FRAMES)}, ` +
        `layout ${ms(r.browser.layout / FRAMES)}, paint ${ms(r.browser.paint / FRAMES)} a frame`,
    );
  line(`dragging ${drag.keys} selected keys`, drag, "8 ms");
  line("playing", play, "4 ms");
  console.log(`drawn: ${drag.lines} lines in the DOM, ${drag.diamonds} diamonds on the lane canvas`);
} finally {
  await browser.close();
  await server.close();
}
