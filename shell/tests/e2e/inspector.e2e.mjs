// The inspector in the real shell: the built interface opens on the home screen, a real pointer
// click on "Novo projeto" reaches the editor, the selected device's panels show in the right
// panel, and a real click on its "Paisagem" button turns the device as one undo step. A
// screenshot of the display with the inspector is kept under the build folder.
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
  await action("screenshot", "inspector-home-shell.png");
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
  if (!g || !t.registry.bounds.has(g)) {
    if (Date.now() - started < 100000) return setTimeout(check, 500);
    await report({ name: "the device is drawn", ok: false, detail: "no device after 100 s" });
    return report({ done: true });
  }
  const editor = t.editor;
  editor.getState().select(editor.getState().project.devices[0].id);
  await wait(800);
  const panel = document.querySelector('[data-testid="inspector-panel"]');
  const card = panel && panel.querySelector('[data-testid="device-card"]');
  const text = panel ? panel.textContent : "";
  await report({
    name: "the inspector shows the selected device's panels",
    ok: !!card && card.textContent.includes("iPhone 17 Pro") && /Transformar|Transform/.test(text) && /Aparência|Appearance/.test(text),
    detail: card ? card.textContent : "no device card",
  });
  const landscape = panel && panel.querySelector('button[title="Paisagem"], button[title="Landscape"]');
  if (landscape) {
    const r = landscape.getBoundingClientRect();
    const x = Math.round(window.screenX + (window.outerWidth - window.innerWidth) / 2 + r.left + r.width / 2);
    const y = Math.round(window.screenY + (window.outerHeight - window.innerHeight) + r.top + r.height / 2);
    await action("click", { x, y });
    for (let i = 0; i < 20 && editor.getState().project.devices[0].orientation !== "landscape"; i++) await wait(250);
  }
  const s = editor.getState();
  await report({
    name: "a pointer click on Paisagem turns the device as one undo step",
    ok: s.project.devices[0].orientation === "landscape" && s.past.length === 1 && s.past[0].label === "orientação",
    detail: s.project.devices[0].orientation + " " + JSON.stringify(s.past.map((e) => e.label)),
  });
  await wait(1500);
  await action("screenshot", "inspector-shell.png");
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
        name: "screenshots of the home screen and the inspector were saved",
        ok: taken.length === 2 && taken.every((f) => existsSync(f) && statSync(f).size > 0),
        detail: taken.join(", "),
      },
    ];
  },
};
