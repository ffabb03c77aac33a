// The page process dies in the desktop application (killed as a crash kills it), once while
// editing and once while exporting: the window reloads the interface, reopens the project from
// its last automatic save and says which edits could not be kept; an export it was running is
// stopped, its encoder ended and nothing left in the destination folder. Screenshots of both
// notices are kept under the build folder.
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { click, screenshot, serveApp, startModelService } from "./app-page.mjs";
import { exampleCopy, result } from "./export-runs.mjs";
import { crashPage, encoders, until } from "./page-process.mjs";

let service;
let site;
let shots;
let project;
let loads = 0;
const taken = [];

// Runs in the page at every load; what to do depends on how many loads came before.
const driver = (origin, projectPath, out) => `
<script type="module">
const report = (r) => fetch(${JSON.stringify(origin)} + "__report", { method: "POST", mode: "no-cors", body: JSON.stringify(r) });
const action = (name, arg) => fetch(${JSON.stringify(origin)} + "__action", { method: "POST", mode: "no-cors", body: JSON.stringify({ name, arg }) });
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const PROJECT = ${JSON.stringify(projectPath)};
async function until(test, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) { if (test()) return true; await wait(250); }
  return test();
}
async function opened(t) {
  return until(() => {
    const doc = t.document.getState();
    return doc.path === PROJECT && !doc.home && !doc.busy && t.registry.devices.size > 0;
  }, 120000);
}
const notice = () => document.querySelector('[data-testid="recovery-notice"]');
async function main() {
  await until(() => window.__pravelinTest, 30000);
  const t = window.__pravelinTest;
  // Which load this is survives the page in its local storage (kept outside the page process).
  const load = Number(localStorage.getItem("page-crash-load") ?? 0);
  localStorage.setItem("page-crash-load", String(load + 1));
  await action("load");
  if (!(await opened(t))) {
    await report({ name: "load " + load + ": the project is open and in the scene", ok: false, detail: JSON.stringify(t.document.getState()) });
    return report({ done: true });
  }
  const id = () => t.editor.getState().project.devices[0].id;
  const device = () => t.editor.getState().project.devices[0];
  if (load === 0) {
    t.undoable(t.editor, "mover device", (s) => s.updateDevice(id(), { position: [3, 0, 0] }));
    const saved = await until(() => !t.document.getState().dirty, 30000);
    await report({ name: "the first edit is saved automatically", ok: saved, detail: "" });
    // Not saved yet when the page dies: the automatic save waits 2 s after the last edit.
    t.undoable(t.editor, "girar device", (s) => s.updateDevice(id(), { rotation: [0, 45, 0] }));
    await wait(500);
    await action("crash");
    return;
  }
  const shown = await until(notice, 60000);
  const text = shown ? notice().textContent : "";
  if (load === 1) {
    await report({
      name: "after a crash mid-edit: the project is reopened and the lost edit named",
      ok: /reaberto da última gravação automática|reopened from its last automatic save/.test(text) && /girar device|rotate device/.test(text) && !/exportação|export/.test(text),
      detail: text,
    });
    await report({
      name: "the saved edit is there, the unsaved one is not",
      ok: JSON.stringify(device().position) === "[3,0,0]" && JSON.stringify(device().rotation) !== "[0,45,0]",
      detail: JSON.stringify([device().position, device().rotation]),
    });
    await wait(1500);
    await action("screenshot", "page-crash-edit.png");
    // A page that dies right after reopening is not handed the project again; this one lived long enough.
    await wait(32000);
    const exporter = t.exporter.getState();
    exporter.setFormat("prores");
    exporter.setResolution(360);
    void exporter.runVideo({ path: ${JSON.stringify(out)} });
    await action("crashWhileEncoding");
    return;
  }
  await report({
    name: "after a crash mid-export: the export is reported stopped and the project reopened",
    ok: /exportação foi interrompida|export was stopped/.test(text) && /reaberto|reopened/.test(text) && /Nenhuma alteração se perdeu|No changes were lost/.test(text),
    detail: text,
  });
  await wait(1500);
  await action("screenshot", "page-crash-export.png");
  await report({ done: true });
}
main().catch((e) => report({ name: "driver", ok: false, detail: String(e) }).then(() => report({ done: true })));
</script>`;

export default {
  page: "bridge.html",
  timeoutMs: 330_000,
  async prepare(context) {
    ({ child: service, base: context.apiBase } = await startModelService(context));
    mkdirSync(path.join(context.home, "saida"), { recursive: true });
    project = exampleCopy("telefone-girando", context.home, () => {});
    const out = path.join(context.home, "saida", "x.mov");
    site = await serveApp(context.root, (html) =>
      html.replace("</body>", `${driver(context.origin, project, out)}</body>`),
    );
    context.appUrl = `http://127.0.0.1:${site.address().port}/index.html?test`;
    shots = path.join(path.dirname(context.shellBin), "../screenshots");
  },
  args: () => [project],
  env: ({ apiBase, appUrl }) => ({ PRAVELIN_API_BASE: apiBase, PRAVELIN_DEV_URL: appUrl }),
  actions: {
    load: () => loads++,
    async crash({ home }) {
      return crashPage(home);
    },
    async crashWhileEncoding({ home }) {
      if (!(await until(() => encoders(home).length > 0, 120_000))) return null;
      return crashPage(home);
    },
    screenshot({ env }, name) {
      const file = path.join(shots, name);
      taken.push(file);
      return screenshot(env.DISPLAY, file);
    },
    click: ({ env }, { x, y }) => click(env.DISPLAY, x, y),
  },
  async check({ home }) {
    service.kill();
    site.close();
    const stopped = await until(() => encoders(home).length === 0, 5000);
    const left = readdirSync(path.join(home, "saida"));
    const onDisk = JSON.parse(readFileSync(project, "utf8")).project.devices[0];
    return [
      result("the page was loaded three times", loads === 3, `${loads} loads`),
      result("the encoder is stopped", stopped, JSON.stringify(encoders(home).map((e) => e.pid))),
      result("nothing left in the destination folder", left.length === 0, left.join(", ")),
      result("the file keeps the saved edit", JSON.stringify(onDisk.position) === "[3,0,0]", JSON.stringify(onDisk.position)),
      result(
        "screenshots of both notices were saved",
        taken.length === 2 && taken.every((f) => existsSync(f) && statSync(f).size > 0),
        taken.join(", "),
      ),
    ];
  },
};
