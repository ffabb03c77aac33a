// The timeline in the real shell: an example project loaded into the editor shows its rows, the
// ruler and the key diamonds (drawn on the lanes' canvas); a real pointer press on the ruler moves the playhead. A
// screenshot of the display is kept under the build folder.
import { existsSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { click, screenshot, serveApp, startModelService } from "./app-page.mjs";

let site;
let shot;
let service;

const reporter = (origin, project) => `
<script type="module">
const origin = ${JSON.stringify(origin)};
const report = (r) => fetch(origin + "__report", { method: "POST", mode: "no-cors", body: JSON.stringify(r) });
const action = (name, arg) => fetch(origin + "__action", { method: "POST", mode: "no-cors", body: JSON.stringify({ name, arg }) });
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const project = ${JSON.stringify(project)};
async function run() {
  let h;
  for (let i = 0; i < 200 && !(h = window.__pravelinTest); i++) await wait(250);
  if (!h) return report({ done: true });
  h.document.getState().leaveHome();
  h.editor.getState().loadProject(project);
  const s = h.editor.getState();
  s.select(s.project.devices[0].id);
  let lanes;
  for (let i = 0; i < 80 && !(lanes = document.querySelector('[data-testid="timeline-lanes"]')); i++) await wait(250);
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await wait(4000);
  // The lanes draw their keys on a canvas, which tells how many it drew.
  const canvas = document.querySelector('[data-testid="timeline-lane-canvas"]');
  const diamonds = Number(canvas?.dataset.diamonds ?? 0);
  await report({ name: "the timeline shows the project's keys", ok: !!lanes && diamonds > 0, detail: diamonds + " diamonds" });
  // A real press on the ruler at 1 s moves the playhead there (within a frame).
  const ruler = document.querySelector('[data-testid="timeline-ruler"]').getBoundingClientRect();
  const zero = document.querySelector('[data-testid="timeline-playhead-line"]').getBoundingClientRect().left;
  // 450 px a second at zoom 1, as the timeline draws it.
  const pps = 450 * h.editor.getState().timelineZoom;
  const x = Math.round(window.screenX + (window.outerWidth - window.innerWidth) / 2 + zero + pps);
  const y = Math.round(window.screenY + (window.outerHeight - window.innerHeight) + ruler.top + ruler.height / 2);
  await action("click", { x, y });
  await wait(1500);
  const t = h.editor.getState().playhead;
  // What the user reads: the playhead field shows the new time too.
  const field = Number(document.querySelector('[data-testid="timeline-playhead"]').value);
  await report({
    name: "a press on the ruler moves the playhead",
    ok: Math.abs(t - 1) < 0.05 && Math.abs(field - t * 1000) <= 1,
    detail: "playhead " + t + ", field " + field,
  });
  await action("screenshot");
  await report({ done: true });
}
run();
</script>`;

export default {
  page: "bridge.html",
  timeoutMs: 150_000,
  async prepare(context) {
    // The model service, so the phone is drawn too.
    ({ child: service, base: context.apiBase } = await startModelService(context));
    const file = JSON.parse(readFileSync(path.join(context.root, "examples/telefone-girando.pravelin"), "utf8"));
    site = await serveApp(context.root, (html) =>
      html.replace("</body>", `${reporter(context.origin, file.project)}</body>`),
    );
    context.appUrl = `http://127.0.0.1:${site.address().port}/index.html?test`;
    shot = path.join(path.dirname(context.shellBin), "../screenshots/timeline-shell.png");
  },
  env: ({ appUrl, apiBase }) => ({ PRAVELIN_DEV_URL: appUrl, PRAVELIN_API_BASE: apiBase }),
  actions: {
    screenshot: ({ env }) => screenshot(env.DISPLAY, shot),
    click: ({ env }, { x, y }) => click(env.DISPLAY, x, y),
  },
  check() {
    service.kill();
    site.close();
    return [
      {
        name: "a screenshot of the timeline was saved",
        ok: existsSync(shot) && statSync(shot).size > 0,
        detail: shot,
      },
    ];
  },
};
