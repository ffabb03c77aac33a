// Drives the built interface in Debian's Chromium through `vite preview`.
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";

// Packages come from the interface's node_modules (the working folder).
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
try {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 800 },
  });
  const t0 = Date.now();
  const step = (what) =>
    console.error(`[${((Date.now() - t0) / 1000).toFixed(1)} s] ${what}`);
  page.setDefaultTimeout(600_000);
  await page.goto(`http://127.0.0.1:${port}/?test`);
  await page.waitForFunction(() => "__pravelinTest" in window);
  // Three devices: the default phone and two more of other models.
  await page.evaluate(() => {
    const s = window.__pravelinTest.editor.getState();
    s.addDevice("galaxy-s25", { position: [-12, 0, -4] });
    window.__pravelinTest.editor
      .getState()
      .addDevice("ipad-pro-11", { position: [14, 0, -8] });
    window.__pravelinTest.editor.getState().select(null);
  });
  await page.waitForFunction(() => {
    const t = window.__pravelinTest;
    // Drawn once each device's extent has been measured from its model.
    const ids = [...t.registry.devices.keys()];
    return ids.length === 3 && ids.every((id) => t.registry.bounds.has(id));
  });
  step("three devices drawn");
  const result = await page.evaluate(async (frames) => {
    const t = window.__pravelinTest;
    const live = t.registry.state;
    const project = t.editor.getState().project;
    // Idle: count frames the live view draws in two seconds without changes.
    let drawn = 0;
    const render = live.gl.render.bind(live.gl);
    live.gl.render = (...a) => {
      drawn++;
      return render(...a);
    };
    await new Promise((r) => setTimeout(r, 2000));
    const idleFrames = drawn;
    live.gl.render = render;

    const fr = t.createFrameRenderer(project, 1920, 1080);
    const gl = live.gl.getContext();
    const one = new Uint8Array(4);
    const all = new Uint8Array(1920 * 1080 * 4);
    const sync = () =>
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one);
    const times = { posing: 0, rendering: 0, readback: 0, bare: 0, framed: 0 };
    try {
      // Warm-up: shaders and shadow maps at the new size.
      await fr.prepareAt(0);
      fr.renderAt(0);
      sync();
      for (let i = 0; i < frames; i++) {
        const time = (i / frames) * project.duration;
        await fr.prepareAt(time);
        const a = performance.now();
        t.poseScene(t.evaluateProject(project, time), live.camera, live.scene);
        const b = performance.now();
        fr.renderAt(time);
        sync();
        const c = performance.now();
        gl.readPixels(0, 0, 1920, 1080, gl.RGBA, gl.UNSIGNED_BYTE, all);
        const d = performance.now();
        times.posing += b - a;
        times.rendering += c - b;
        times.readback += d - c;
      }
      // The same scene, same size: bare renderer.render against renderAt.
      for (let i = 0; i < frames; i++) {
        const a = performance.now();
        live.gl.render(live.scene, live.camera);
        sync();
        const b = performance.now();
        fr.renderAt(0);
        sync();
        const c = performance.now();
        times.bare += b - a;
        times.framed += c - b;
      }
    } finally {
      fr.dispose();
    }
    for (const k of Object.keys(times)) times[k] /= frames;
    return { idleFrames, ...times };
  }, FRAMES);
  step("measured");
  const f = (n) => n.toFixed(2).padStart(9);
  console.log(
    `render: ${FRAMES} frames, 3 devices, 1920x1080, Chromium + SwiftShader`,
  );
  console.log(
    `  posing            ${f(result.posing)} ms/frame   (target < 1 ms)`,
  );
  console.log(`  rendering         ${f(result.rendering)} ms/frame`);
  console.log(`  read-back         ${f(result.readback)} ms/frame`);
  console.log(`  bare render       ${f(result.bare)} ms/frame`);
  console.log(`  renderAt          ${f(result.framed)} ms/frame`);
  console.log(
    `  overhead          ${f(((result.framed - result.bare) / result.bare) * 100)} %   (target <= 10 %)`,
  );
  console.log(
    `  idle live frames  ${String(result.idleFrames).padStart(9)} in 2 s   (target 0)`,
  );
} finally {
  await browser.close();
  await server.close();
}
