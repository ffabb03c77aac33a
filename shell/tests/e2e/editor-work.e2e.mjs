// Work in the real editor is not lost or destroyed by a stray click, and it follows the desktop's
// conventions, driven by real input (xdotool) in the real shell:
// - a duplicate made just before clicking the house icon is in the draft file at once;
// - a hidden device's mark, clicked, shows it again and never deletes it;
// - a tap of Space plays and pauses; mouse wheel notches zoom (towards the pointer);
// - a layer renames on a double-click (Enter keeps, Escape drops) and locks, and a locked device
//   cannot be picked in the viewport;
// - a scene family asks before it replaces the devices.
// Screenshots of the layer list and of the question are kept under the build folder.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { click, screenshot, serveApp, startModelService, xdotool } from "./app-page.mjs";

let service;
let site;
let shots;
const taken = [];
let draft = null;

function findFiles(dir, test, found = []) {
  for (const name of readdirSync(dir)) {
    const p = path.join(dir, name);
    if (statSync(p).isDirectory()) findFiles(p, test, found);
    else if (test(p)) found.push(p);
  }
  return found;
}

// Runs in the page: every step is real input through the harness, every check reads the stores.
const driver = (origin) => `
<script type="module">
const report = (r) => fetch(${JSON.stringify(origin)} + "__report", { method: "POST", mode: "no-cors", body: JSON.stringify(r) });
// Answers cannot be read across origins; what the harness finds is checked on its side.
const action = (name, arg) => fetch(${JSON.stringify(origin)} + "__action", { method: "POST", mode: "no-cors", body: JSON.stringify({ name, arg }) });
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const started = Date.now();
async function until(test, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) { if (test()) return true; await wait(150); }
  return test();
}
// An element's centre on the X screen: the page's offset inside the window plus the window's place.
function at(el, dx = 0.5, dy = 0.5) {
  const r = el.getBoundingClientRect();
  return {
    x: Math.round(window.screenX + (window.outerWidth - window.innerWidth) / 2 + r.left + r.width * dx),
    y: Math.round(window.screenY + (window.outerHeight - window.innerHeight) + r.top + r.height * dy),
  };
}
const button = (texts) => [...document.querySelectorAll("button")].find((b) => texts.includes(b.textContent.trim()));
const rows = () => [...document.querySelectorAll('[data-testid="layer-row"]')];
// A busy machine paints the window well after the page changed: frames, then time to show them.
const painted = async () => {
  for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));
  await wait(3000);
};
const check = (name, ok, detail = "") => report({ name, ok: !!ok, detail: String(detail) });

async function main() {
  let start;
  await until(() => (start = button(["Novo projeto", "New project"])), 60000);
  if (!start) return check("the home screen appears", false);
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await wait(3000);
  await action("click", at(start));
  const t = window.__pravelinTest;
  const editor = t.editor;
  const devices = () => editor.getState().project.devices;
  const drawn = await until(() => { const g = [...t.registry.devices.keys()][0]; return g && t.registry.bounds.has(g) && t.registry.state; }, 100000);
  await check("a new project shows its device", drawn);
  if (!drawn) return;
  await wait(1500);

  // The house icon keeps a duplicate made just before it.
  await action("click", at(rows()[0]));
  await until(() => editor.getState().selectedId === devices()[0].id, 5000);
  await action("key", "ctrl+d");
  await until(() => rows().length === 2, 10000);
  await action("click", at(document.querySelector('[title="Tela inicial"], [title="Home"]')));
  await until(() => t.document.getState().home, 10000);
  await action("draftDevices");
  const id = t.document.getState().rascunhoId;
  await t.document.getState().abrirRascunho(id);
  await until(() => rows().length === 2, 10000);
  await wait(1500);

  // Hiding, then clicking the mark where it shows, shows the device again.
  const second = () => rows()[1];
  await action("hover", at(second()));
  await wait(300);
  await action("click", at(second().querySelector('[data-testid="layer-visibility"]')));
  await until(() => devices().some((d) => d.visible === false), 5000);
  await action("hover", at(rows()[0]));
  await wait(300);
  const mark = second().querySelector('[data-testid="layer-visibility"]');
  const markShown = getComputedStyle(mark).visibility === "visible";
  await action("click", at(mark));
  // The machine may be busy: wait for the change rather than a fixed time.
  await until(() => devices().every((d) => d.visible !== false), 10000);
  await check(
    "clicking a hidden device's mark shows it again and deletes nothing",
    markShown && devices().length === 2 && devices().every((d) => d.visible !== false),
    devices().map((d) => d.visible).join(","),
  );

  // Space: a tap plays, another pauses.
  await action("click", at(document.querySelector('[data-testid="layer-rows"]'), 0.5, 0.98));
  await action("key", "space");
  const played = await until(() => editor.getState().playing, 10000);
  await wait(600);
  await action("key", "space");
  const paused = await until(() => !editor.getState().playing, 10000);
  await check("a tap of Space plays and another pauses", played && paused, "played " + played + ", paused " + paused);

  // A mouse wheel zooms in, one undo step for the whole turn.
  const stage = t.registry.state.gl.domElement;
  let sample = null;
  stage.addEventListener("wheel", (e) => (sample ??= { deltaMode: e.deltaMode, deltaX: e.deltaX, deltaY: e.deltaY, wheelDeltaY: e.wheelDeltaY }), { capture: true });
  const before = editor.getState().project.camera.position.slice();
  const pastBefore = editor.getState().past.length;
  await action("wheel", { ...at(stage, 0.5, 0.5), button: 4, times: 3 });
  await until(() => editor.getState().past.length > pastBefore, 10000);
  // The whole turn has landed once the gesture's quiet time has passed.
  await wait(1000);
  const after = editor.getState().project.camera.position;
  const closer = Math.hypot(...after) < Math.hypot(...before) - 0.5;
  const steps = editor.getState().past.slice(pastBefore).map((e) => e.label);
  await check("three wheel notches zoom in as one undo step", closer && steps.length === 1 && steps[0] === "zoom da câmera", JSON.stringify({ before, after, steps, sample }));

  // Rename: a double-click, typing and Enter keep the name; Escape drops the edit.
  const nameOf = (i) => rows()[i].querySelector('[data-testid="layer-name"]');
  await action("dblclick", at(nameOf(0)));
  await until(() => document.querySelector('[data-testid="layer-name-input"]'), 5000);
  await action("type", "Capa do app");
  await action("key", "Return");
  await until(() => devices().some((d) => d.name === "Capa do app"), 5000);
  await action("dblclick", at(nameOf(1)));
  await until(() => document.querySelector('[data-testid="layer-name-input"]'), 5000);
  await action("type", "Nunca");
  await action("key", "Escape");
  await wait(500);
  const names = devices().map((d) => d.name);
  await check("a double-click renames with Enter, Escape keeps the old name", names.includes("Capa do app") && !names.includes("Nunca"), names.join(" | "));

  // Lock the renamed device; a press on it in the viewport neither selects nor moves it.
  const renamedRow = () => rows().find((r) => r.textContent.includes("Capa do app"));
  await action("hover", at(renamedRow()));
  await wait(300);
  await action("click", at(renamedRow().querySelector('[data-testid="layer-lock"]')));
  const locked = () => devices().find((d) => d.name === "Capa do app");
  await until(() => locked().locked === true, 5000);
  editor.getState().select(null);
  const p = t.registry.devices.get(locked().id).getWorldPosition(new (t.registry.state.camera.position.constructor)());
  p.project(t.registry.state.camera);
  const rect = stage.getBoundingClientRect();
  const screen = {
    x: Math.round(window.screenX + (window.outerWidth - window.innerWidth) / 2 + rect.left + ((p.x + 1) / 2) * rect.width),
    y: Math.round(window.screenY + (window.outerHeight - window.innerHeight) + rect.top + ((1 - p.y) / 2) * rect.height),
  };
  const where = locked().position.slice();
  await action("drag", { from: screen, to: { x: screen.x + 60, y: screen.y + 10 } });
  await wait(800);
  await check(
    "a locked device is neither selected nor moved from the viewport",
    editor.getState().selectedId !== locked().id && locked().position.every((v, i) => v === where[i]),
    JSON.stringify({ selected: editor.getState().selectedId, where, now: locked().position }),
  );

  // A third device, hidden, for the picture of the three states.
  editor.getState().select(devices().find((d) => d.name !== "Capa do app").id);
  await action("key", "ctrl+d");
  await until(() => rows().length === 3, 5000);
  const plain = rows().find((r) => !r.textContent.includes("Capa do app") && r.dataset.selected === undefined);
  await action("hover", at(plain));
  await wait(300);
  await action("click", at(plain.querySelector('[data-testid="layer-visibility"]')));
  await until(() => devices().some((d) => d.visible === false), 5000);
  await action("hover", at(rows().find((r) => r.textContent.includes("Capa do app"))));
  await painted();
  await action("screenshot", "layers-states.png");
  const names3 = devices().map((d) => d.name);
  await check("copies get their own names", new Set(names3).size === 3, names3.join(" | "));
  await check("a device is hidden for the picture", devices().filter((d) => d.visible === false).length === 1, devices().map((d) => d.name + ":" + d.visible).join(" | "));

  // Undo names the step it took back in a short notice (here: showing the hidden device again).
  await action("key", "ctrl+z");
  let notice;
  const named = (n) => n && /^(Desfeito: visibilidade|Undone: visibility)$/.test(n.textContent);
  await until(() => named((notice = document.querySelector('[data-testid="history-notice"]'))), 10000);
  await action("screenshot", "undo-notice.png");
  await check("undo shows a notice naming the step", named(notice) && devices().every((d) => d.visible !== false), notice && notice.textContent);

  // A scene family on this project asks first; Cancel keeps everything.
  await action("click", at([...document.querySelectorAll('[role="tab"]')].find((b) => /Aparelhos|Devices/.test(b.textContent))));
  await until(() => document.querySelector('[data-testid="catalogue"]'), 5000);
  const scenesTab = [...document.querySelectorAll('[data-testid="catalogue"] button')].find((b) => /^(Cenas|Scenes)$/.test(b.textContent.trim()));
  await action("click", at(scenesTab));
  let tile;
  await until(() => (tile = document.querySelector('[data-testid="scene-tile"]')), 5000);
  await action("click", at(tile));
  const asked = await until(() => document.querySelector('[data-testid="scene-confirm"]'), 5000);
  await painted();
  await action("screenshot", "scene-confirm.png");
  await action("key", "Escape");
  await wait(500);
  await check("a scene family asks before replacing the devices; Escape keeps them", asked && devices().length === 3 && !document.querySelector('[data-testid="scene-confirm"]'), devices().length);
}

main()
  .catch((e) => check("driver", false, e && e.stack ? e.stack : e))
  .finally(() => report({ done: true }));
</script>`;

export default {
  page: "bridge.html",
  timeoutMs: 240_000,
  async prepare(context) {
    ({ child: service, base: context.apiBase } = await startModelService(context));
    site = await serveApp(context.root, (html) =>
      html.replace("</body>", `${driver(context.origin)}</body>`),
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
    hover: ({ env }, { x, y }) => xdotool(env.DISPLAY, ["mousemove", String(x), String(y)]),
    dblclick: ({ env }, { x, y }) =>
      xdotool(env.DISPLAY, ["mousemove", String(x), String(y), "click", "--repeat", "2", "--delay", "80", "1"]),
    key: ({ env }, keys) => xdotool(env.DISPLAY, ["key", "--delay", "60", keys]),
    type: ({ env }, text) => xdotool(env.DISPLAY, ["type", "--delay", "40", text]),
    wheel: ({ env }, { x, y, button, times }) =>
      xdotool(env.DISPLAY, ["mousemove", String(x), String(y), "click", "--repeat", String(times), "--delay", "60", String(button)]),
    drag: ({ env }, { from, to }) => {
      const steps = [];
      for (let i = 1; i <= 8; i++)
        steps.push("mousemove", String(Math.round(from.x + ((to.x - from.x) * i) / 8)), String(Math.round(from.y + ((to.y - from.y) * i) / 8)), "sleep", "0.05");
      return xdotool(env.DISPLAY, ["mousemove", String(from.x), String(from.y), "mousedown", "1", "sleep", "0.1", ...steps, "mouseup", "1"]);
    },
    // Read the moment the home screen shows: no timer could have written it since.
    draftDevices: ({ home }) => {
      const drafts = findFiles(home, (p) => p.includes("/rascunhos/") && p.endsWith(".pravelin"));
      draft =
        drafts.length === 1
          ? { count: JSON.parse(readFileSync(drafts[0], "utf8")).project.devices.length }
          : { count: -1, drafts };
    },
  },
  check() {
    service.kill();
    site.close();
    return [
      {
        name: "going home right after a duplicate leaves both devices in the draft",
        ok: draft?.count === 2,
        detail: JSON.stringify(draft),
      },
      {
        name: "screenshots of the layer list, the undo notice and the scene question were saved",
        ok: taken.length === 3 && taken.every((f) => existsSync(f) && statSync(f).size > 0),
        detail: taken.join(", "),
      },
    ];
  },
};
