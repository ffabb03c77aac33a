// The real editor in the real shell: the built interface opens on the home screen;
// a real pointer click (xdotool) on "Novo projeto" reaches the editor, whose model
// the shell fetched from the model service and drew in the main window. The page
// itself is the built interface served from ui/dist with a small reporter added;
// screenshots of the display (home, then editor) are kept under the build folder.
import { existsSync, readdirSync, statSync } from "node:fs";
import path from "node:path";
import { click, screenshot, serveApp, startModelService } from "./app-page.mjs";

let service;

function findFile(dir, suffix) {
  for (const name of readdirSync(dir)) {
    const p = path.join(dir, name);
    if (statSync(p).isDirectory()) {
      const found = findFile(p, suffix);
      if (found) return found;
    } else if (p.endsWith(suffix)) return p;
  }
  return undefined;
}
let site;
let shots;
const taken = [];

// Runs in the page once the interface is up: waits until the device is drawn,
// measures the 3D canvas and reports to the harness.
const reporter = (origin) => `
<script type="module">
const report = (r) => fetch(${JSON.stringify(origin)} + "__report", { method: "POST", mode: "no-cors", body: JSON.stringify(r) });
const action = (name, arg) => fetch(${JSON.stringify(origin)} + "__action", { method: "POST", mode: "no-cors", body: JSON.stringify({ name, arg }) });
const started = Date.now();
let checked = false;
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
async function clickNewProject() {
  let button;
  while (!(button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Novo projeto" || b.textContent.trim() === "New project"))) {
    if (Date.now() - started > 60000) return false;
    await wait(300);
  }
  // The window shows once the interface says it is ready; give its first paint time on a busy machine.
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await wait(4000);
  await report({ name: "the home screen appears", ok: true, detail: button.textContent });
  await action("screenshot", "home-shell.png");
  // The button's centre on the X screen: the page's own offset inside the window plus the window's place.
  const r = button.getBoundingClientRect();
  const x = Math.round(window.screenX + (window.outerWidth - window.innerWidth) / 2 + r.left + r.width / 2);
  const y = Math.round(window.screenY + (window.outerHeight - window.innerHeight) + r.top + r.height / 2);
  await action("click", { x, y });
  for (let i = 0; i < 40 && !document.querySelector('[data-testid="editor"]'); i++) await wait(250);
  const inEditor = !!document.querySelector('[data-testid="editor"]');
  await report({ name: "a pointer click on Novo projeto reaches the editor", ok: inEditor, detail: x + "," + y });
  return inEditor;
}
async function check() {
  if (!checked) {
    checked = true;
    if (!(await clickNewProject())) return report({ done: true });
  }
  const t = window.__pravelinTest;
  const g = t && [...t.registry.devices.keys()][0];
  if (!g || !t.registry.bounds.has(g) || !t.registry.state) {
    if (Date.now() - started < 100000) return setTimeout(check, 500);
    await report({ name: "the device is drawn", ok: false, detail: "no device after 100 s" });
    return report({ done: true });
  }
  await new Promise((r) => setTimeout(r, 1500));
  t.registry.state.renderNow();
  const src = t.registry.state.gl.domElement;
  const c = document.createElement("canvas");
  c.width = src.width; c.height = src.height;
  const ctx = c.getContext("2d");
  ctx.drawImage(src, 0, 0);
  const d = ctx.getImageData(0, 0, c.width, c.height).data;
  const at = (x, y) => [...d.slice((y * c.width + x) * 4, (y * c.width + x) * 4 + 4)];
  const centre = at(c.width >> 1, c.height >> 1);
  const corner = at(2, 2);
  let r = 0, gr = 0, b = 0, n = 0;
  for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 16) { r += d[i]; gr += d[i + 1]; b += d[i + 2]; n++; }
  await report({ name: "the device covers the centre of the stage", ok: centre[3] > 200, detail: JSON.stringify(centre) });
  await report({ name: "the corners stay transparent", ok: corner[3] === 0, detail: JSON.stringify(corner) });
  await report({ name: "the device shows a warm body colour", ok: n > 0 && r / n > b / n + 20, detail: [r / n, gr / n, b / n].map(Math.round).join(",") });
  await action("screenshot", "editor-shell.png");
  await report({ done: true });
}
check();
</script>`;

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
    click: ({ env }, { x, y }) => click(env.DISPLAY, x, y),
  },
  check({ home }) {
    service.kill();
    site.close();
    const cached = findFile(home, "/modelos/iphone-17-pro.pvn");
    return [
      {
        name: "the drawn model was downloaded from the model service",
        ok: cached !== undefined,
        detail: cached ?? "no iphone-17-pro.pvn under HOME",
      },
      {
        name: "screenshots of the home screen and the editor were saved",
        ok: taken.length === 2 && taken.every((f) => existsSync(f) && statSync(f).size > 0),
        detail: taken.join(", "),
      },
    ];
  },
};
