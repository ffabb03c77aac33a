// Playback in the real shell: the turning-phone example is opened from the command line, the
// phone is drawn, playback starts, and two pictures of the display taken 0.5 s apart (the second
// once the viewport has drawn a frame after those 0.5 s) show the phone in another pose, with
// the playhead field moved on. The screenshots are kept under the build folder.
import { spawnSync } from "node:child_process";
import { copyFileSync } from "node:fs";
import path from "node:path";
import { screenshot, serveApp, startModelService } from "./app-page.mjs";

let service;
let site;
let shots;
let project;

/** The stage's pixels in a screenshot, as RGB bytes. */
function stagePixels(file, { x, y, width, height }) {
  const r = spawnSync(
    "ffmpeg",
    ["-loglevel", "error", "-i", file, "-vf", `crop=${width}:${height}:${x}:${y}`, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
    { maxBuffer: 64 << 20 },
  );
  return r.status === 0 ? r.stdout : null;
}

const reporter = (origin) => `
<script type="module">
const report = (r) => fetch(${JSON.stringify(origin)} + "__report", { method: "POST", mode: "no-cors", body: JSON.stringify(r) });
// Resolves once the harness has done it (the answer itself is opaque to the page).
const action = (name, arg) => fetch(${JSON.stringify(origin)} + "__action", { method: "POST", mode: "no-cors", body: JSON.stringify({ name, arg }) });
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const frame = () => new Promise((r) => requestAnimationFrame(r));
const started = Date.now();
async function run() {
  let t;
  for (;;) {
    t = window.__pravelinTest;
    // A device is drawn once its extent has been measured from its model.
    const id = t && [...t.registry.devices.keys()][0];
    if (id !== undefined && t.registry.bounds.has(id) && t.registry.state && document.querySelector('[data-testid="timeline-playhead"]')) break;
    if (Date.now() - started > 150000) {
      await report({ name: "the example's phone is drawn", ok: false, detail: "not after 150 s" });
      return report({ done: true });
    }
    await wait(300);
  }
  await report({ name: "the example's phone is drawn", ok: true });
  await wait(1500);
  const stage = document.querySelector('[data-testid="stage"]').getBoundingClientRect();
  const left = window.screenX + (window.outerWidth - window.innerWidth) / 2;
  const top = window.screenY + (window.outerHeight - window.innerHeight);
  const rect = { x: Math.round(left + stage.left), y: Math.round(top + stage.top), width: Math.floor(stage.width), height: Math.floor(stage.height) };
  const field = document.querySelector('[data-testid="timeline-playhead"]');
  const live = t.liveFrames;
  t.editor.getState().setPlaying(true);
  // A frame drawn while playing, shown, then the first picture.
  const waitDrawn = async (after) => {
    while (live.drawn <= after) await wait(20);
    await frame();
    await frame();
  };
  await waitDrawn(live.drawn);
  const firstField = field.value;
  await action("screenshot", "playback-a.png");
  const firstAt = performance.now();
  await wait(500);
  await waitDrawn(live.drawn);
  const secondField = field.value;
  await action("screenshot", "playback-b.png");
  const apart = performance.now() - firstAt;
  t.editor.getState().setPlaying(false);
  await report({ name: "the playhead field moved on between the pictures", ok: firstField !== secondField, detail: firstField + " -> " + secondField });
  await report({ name: "the stage's place on the screen is known", ok: true, detail: JSON.stringify({ rect, apart }) });
  await report({ done: true });
}
run();
</script>`;

export default {
  page: "bridge.html",
  timeoutMs: 200_000,
  async prepare(context) {
    ({ child: service, base: context.apiBase } = await startModelService(context));
    site = await serveApp(context.root, (html) => html.replace("</body>", `${reporter(context.origin)}</body>`));
    context.appUrl = `http://127.0.0.1:${site.address().port}/index.html?test`;
    shots = path.join(path.dirname(context.shellBin), "../screenshots");
    // A copy: the editor saves the project it has open.
    project = path.join(context.home, "telefone-girando.pravelin");
    copyFileSync(path.join(context.root, "examples/telefone-girando.pravelin"), project);
  },
  env: ({ apiBase, appUrl }) => ({
    PRAVELIN_API_BASE: apiBase,
    PRAVELIN_DEV_URL: appUrl,
    PRAVELIN_NON_UNIQUE: "1",
  }),
  args: () => [project],
  actions: {
    screenshot({ env }, name) {
      return screenshot(env.DISPLAY, path.join(shots, name));
    },
  },
  check({ results }) {
    service.kill();
    site.close();
    const stage = results.find((r) => r.name === "the stage's place on the screen is known");
    const out = [];
    if (!stage) return [{ name: "pictures of the stage taken", ok: false, detail: "the page did not get that far" }];
    stage.ok = true;
    const { rect, apart } = JSON.parse(stage.detail);
    out.push({ name: "the pictures are at least 0.5 s apart", ok: apart >= 500, detail: `${Math.round(apart)} ms` });
    const a = stagePixels(path.join(shots, "playback-a.png"), rect);
    const b = stagePixels(path.join(shots, "playback-b.png"), rect);
    if (!a || !b || a.length !== b.length) {
      out.push({ name: "pictures of the stage taken", ok: false, detail: JSON.stringify(rect) });
      return out;
    }
    // Pixels that changed clearly: the phone turned.
    let changed = 0;
    for (let i = 0; i < a.length; i += 3) {
      const d = Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
      if (d > 48) changed++;
    }
    const share = changed / (a.length / 3);
    out.push({ name: "the phone is in another pose in the second picture", ok: share > 0.005, detail: `${(share * 100).toFixed(2)} % of the stage changed` });
    return out;
  },
};
