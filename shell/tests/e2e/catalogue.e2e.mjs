// The catalogue in the real shell: after "Novo projeto", the "Aparelhos" tab shows the model
// tiles with their shipped turning pictures, and a real pointer drag (xdotool) of a tile onto
// the viewport adds that model to the scene. Screenshots of the display are kept under the
// build folder.
import { spawnSync } from "node:child_process";
import { existsSync, statSync } from "node:fs";
import path from "node:path";
import { click, screenshot, serveApp, startModelService } from "./app-page.mjs";

let service;
let site;
let shots;
const taken = [];

// Runs in the page: opens the editor and the catalogue, waits for the pictures, drags a tile.
const reporter = (origin) => `
<script type="module">
const report = (r) => fetch(${JSON.stringify(origin)} + "__report", { method: "POST", mode: "no-cors", body: JSON.stringify(r) });
const action = (name, arg) => fetch(${JSON.stringify(origin)} + "__action", { method: "POST", mode: "no-cors", body: JSON.stringify({ name, arg }) });
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const onScreen = (el) => {
  const r = el.getBoundingClientRect();
  return {
    x: Math.round(window.screenX + (window.outerWidth - window.innerWidth) / 2 + r.left + r.width / 2),
    y: Math.round(window.screenY + (window.outerHeight - window.innerHeight) + r.top + r.height / 2),
  };
};
async function find(test, ms = 60000) {
  const t0 = Date.now();
  let el;
  while (!(el = test())) {
    if (Date.now() - t0 > ms) return null;
    await wait(250);
  }
  return el;
}
async function run() {
  const button = await find(() => [...document.querySelectorAll("button")].find((b) => ["Novo projeto", "New project"].includes(b.textContent.trim())));
  if (!button) return report({ name: "the home screen appears", ok: false }).then(() => report({ done: true }));
  // The window's first paint on a busy machine: wait before aiming at the button.
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await wait(4000);
  await action("click", onScreen(button));
  const tab = await find(() => [...document.querySelectorAll('[role="tab"]')].find((b) => ["Aparelhos", "Devices"].includes(b.textContent.trim())), 20000);
  if (!tab) return report({ name: "the editor opens", ok: false }).then(() => report({ done: true }));
  // The editor's first paint on a busy machine: wait before aiming at the tab.
  await wait(3000);
  await action("click", onScreen(tab));
  let tile = await find(() => document.querySelector('[data-model="galaxy-s25"]'), 10000);
  if (!tile) {
    await action("click", onScreen(tab));
    tile = await find(() => document.querySelector('[data-model="galaxy-s25"]'), 10000);
  }
  await report({ name: "the catalogue shows the model tiles", ok: !!tile, detail: String(document.querySelectorAll("[data-testid=model-tile]").length) });
  if (!tile) return report({ done: true });
  const pictures = [...document.querySelectorAll("[data-testid=model-tile] img")];
  await find(() => pictures.length > 0 && pictures.slice(0, 6).every((i) => i.complete && i.naturalWidth > 0), 30000);
  const loaded = pictures.filter((i) => i.complete && i.naturalWidth > 0);
  await report({ name: "the tiles show their shipped strips", ok: loaded.length >= 6 && loaded[0].naturalWidth === 24 * loaded[0].naturalHeight, detail: loaded.length + " " + (loaded[0] && loaded[0].naturalWidth + "x" + loaded[0].naturalHeight) });
  // Turn the first picture by sliding the pointer across it.
  const first = document.querySelector("[data-testid=model-tile]");
  const p = onScreen(first);
  await action("slide", { x: p.x - 40, y: p.y - 10, dx: 60 });
  await wait(500);
  await action("screenshot", "catalogue-shell.png");
  const frameShown = first.querySelector("[data-frame]")?.getAttribute("data-frame");
  await report({ name: "sliding the pointer turns the picture", ok: frameShown !== null && frameShown !== "0", detail: String(frameShown) });
  const stage = document.querySelector('[data-testid="stage"]');
  await action("drag", { from: onScreen(tile), to: onScreen(stage) });
  await wait(1500);
  const devices = window.__pravelinTest.editor.getState().project.devices;
  await report({ name: "dragging a tile onto the viewport adds the model", ok: devices.length === 2 && devices[1].modelId === "galaxy-s25", detail: devices.map((d) => d.modelId).join(",") });
  await wait(2500);
  await action("screenshot", "catalogue-drop-shell.png");
  await report({ done: true });
}
run();
</script>`;

function xdo(env, args) {
  const r = spawnSync("xdotool", args, {
    encoding: "utf8",
    env: { ...process.env, DISPLAY: env.DISPLAY },
  });
  return { status: r.status, error: r.stderr };
}

export default {
  page: "bridge.html",
  timeoutMs: 150_000,
  async prepare(context) {
    ({ child: service, base: context.apiBase } = await startModelService(context));
    site = await serveApp(context.root, (html) =>
      html.replace("</body>", `${reporter(context.origin)}</body>`),
    );
    context.appUrl = `http://127.0.0.1:${site.address().port}/index.html?test`;
    shots = path.join(path.dirname(context.shellBin), "../screenshots");
  },
  env: ({ apiBase, appUrl }) => ({
    PRAVELIN_API_BASE: apiBase,
    PRAVELIN_DEV_URL: appUrl,
  }),
  actions: {
    screenshot({ env }, name) {
      const file = path.join(shots, name);
      taken.push(file);
      return screenshot(env.DISPLAY, file);
    },
    slide({ env }, { x, y, dx }) {
      const steps = [];
      for (let i = 0; i <= 10; i++) steps.push("mousemove", String(x + Math.round((dx * i) / 10)), String(y), "sleep", "0.03");
      return xdo(env, steps);
    },
    drag({ env }, { from, to }) {
      const steps = ["mousemove", String(from.x), String(from.y), "mousedown", "1", "sleep", "0.2"];
      for (let i = 1; i <= 20; i++) {
        const x = Math.round(from.x + ((to.x - from.x) * i) / 20);
        const y = Math.round(from.y + ((to.y - from.y) * i) / 20);
        steps.push("mousemove", String(x), String(y), "sleep", "0.05");
      }
      steps.push("sleep", "0.3", "mouseup", "1");
      return xdo(env, steps);
    },
    click: ({ env }, { x, y }) => click(env.DISPLAY, x, y),
  },
  check() {
    service.kill();
    site.close();
    return [
      {
        name: "screenshots of the catalogue and the drop were saved",
        ok: taken.length === 2 && taken.every((f) => existsSync(f) && statSync(f).size > 0),
        detail: taken.join(", "),
      },
    ];
  },
};
