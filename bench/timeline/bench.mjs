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

  const result = await page.evaluate(async (frames) => {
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

    // Row model: cold (new cache) and warm (the panel's case while the playhead moves).
    const state = editor.getState();
    const view = h.timeline.view.getState();
    const cold = [];
    const warm = [];
    const cache = new h.timeline.TimesCache();
    for (let i = 0; i < 50; i++) {
      let t0 = performance.now();
      h.timeline.buildRows(state.project, i * 0.01, view, state.selectedId);
      cold.push(performance.now() - t0);
      t0 = performance.now();
      h.timeline.flattenRows(h.timeline.buildRows(state.project, i * 0.01, view, state.selectedId, cache));
      warm.push(performance.now() - t0);
    }

    /**
     * Per change: the store update (with every synchronous subscriber of the editor), the
     * panel's own render and commit, and everything until React is done (other panels and the
     * viewport's scene included).
     */
    const measure = async (change) => {
      const store = [];
      const panel = [];
      const total = [];
      for (let i = 0; i < frames; i++) {
        await frame();
        h.timeline.timing.lastCommit = 0;
        const t0 = performance.now();
        change(i);
        const t1 = performance.now();
        // React flushes store-driven updates in a microtask queued by the change.
        for (let k = 0; k < 5; k++) await Promise.resolve();
        const t2 = performance.now();
        store.push(t1 - t0);
        panel.push(h.timeline.timing.lastCommit);
        total.push(t2 - t0);
      }
      const work = store.map((s, i) => s + panel[i]);
      return {
        store: median(store),
        panel: median(panel),
        work: median(work),
        workP95: p95(work),
        total: median(total),
      };
    };

    // 500 selected keys: group references on every device and group over the first few seconds.
    const groups = ["position", "rotation", "scale", "opacity"];
    const refs = [];
    for (let k = 0; refs.length < 500; k++)
      for (const d of devices) for (const g of groups) if (refs.length < 500) refs.push({ targetId: d.id, groupId: g, t: k * 0.05 });
    editor.getState().setSelection(refs);
    const keysSelected = refs.length;
    await frame();
    const drag = await measure((i) => editor.getState().moveSelection(i % 2 === 0 ? 1 / 30 : -1 / 30));
    editor.getState().setSelection([]);
    const play = await measure((i) => editor.getState().setPlayhead((i % 600) / 60));
    const diamonds = document.querySelectorAll('[data-hit="diamond"]').length;
    const lines = document.querySelectorAll('[data-line]').length;
    return { cold: median(cold), warm: median(warm), drag, play, keysSelected, diamonds, lines };
  }, FRAMES);

  const ms = (v) => `${v.toFixed(2)} ms`;
  console.log(`row model build (19,200 keys, 12 devices open): cold ${ms(result.cold)}, warm ${ms(result.warm)} (target < 2 ms)`);
  const line = (what, r, target) =>
    console.log(
      `${what}, per frame: store ${ms(r.store)} + timeline render and commit ${ms(r.panel)} = ${ms(r.work)} ` +
        `(p95 ${ms(r.workP95)}; target < ${target}); whole editor until React is done ${ms(r.total)}`,
    );
  line(`dragging ${result.keysSelected} selected keys`, result.drag, "8 ms");
  line("playing", result.play, "4 ms");
  console.log(`drawn: ${result.lines} lines, ${result.diamonds} diamonds in the DOM (lanes draw only what is in view)`);
} finally {
  await browser.close();
  await server.close();
}
