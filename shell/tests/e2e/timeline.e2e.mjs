// The timeline in the real shell: an example project loaded into the editor shows its rows, the
// ruler and the key diamonds; a real pointer press on the ruler moves the playhead. A
// screenshot of the display is kept under the build folder.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import http from "node:http";
import path from "node:path";

let site;
let shot;
let service;

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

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
  const diamonds = document.querySelectorAll('[data-hit="diamond"]').length;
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
  await report({ name: "a press on the ruler moves the playhead", ok: Math.abs(t - 1) < 0.05, detail: "playhead " + t });
  await action("screenshot");
  await report({ done: true });
}
run();
</script>`;

function serveDist(root, harnessOrigin) {
  const dist = path.join(root, "ui/dist");
  const file = JSON.parse(readFileSync(path.join(root, "examples/telefone-girando.pravelin"), "utf8"));
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const url = new URL(req.url, "http://127.0.0.1");
      let target = path.join(dist, decodeURIComponent(url.pathname));
      if (!target.startsWith(dist) || !existsSync(target) || statSync(target).isDirectory())
        target = path.join(dist, "index.html");
      let body = readFileSync(target);
      if (target.endsWith("index.html"))
        body = body.toString().replace("</body>", `${reporter(harnessOrigin, file.project)}</body>`);
      res.writeHead(200, { "Content-Type": TYPES[path.extname(target)] ?? "application/octet-stream" });
      res.end(body);
    });
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

export default {
  page: "bridge.html",
  timeoutMs: 150_000,
  async prepare(context) {
    // The model service, so the phone is drawn too.
    service = spawn(
      path.resolve(path.dirname(context.shellBin), "../acervo/acervo"),
      ["--host", "127.0.0.1", "--port", "0", "--library", path.join(context.root, "library")],
      { stdio: ["ignore", "pipe", "ignore"] },
    );
    process.on("exit", () => service.kill());
    context.apiBase = await new Promise((resolve, reject) => {
      let out = "";
      service.stdout.on("data", (chunk) => {
        out += chunk;
        if (out.includes("\n")) resolve(out.split("\n")[0]);
      });
      service.on("exit", () => reject(new Error("acervo did not start")));
    });
    site = await serveDist(context.root, context.origin);
    context.appUrl = `http://127.0.0.1:${site.address().port}/index.html?test`;
    shot = path.join(path.dirname(context.shellBin), "../screenshots/timeline-shell.png");
  },
  env: ({ appUrl, apiBase }) => ({ PRAVELIN_DEV_URL: appUrl, PRAVELIN_API_BASE: apiBase }),
  actions: {
    screenshot({ env }) {
      mkdirSync(path.dirname(shot), { recursive: true });
      const r = spawnSync(
        "ffmpeg",
        ["-loglevel", "error", "-y", "-f", "x11grab", "-i", env.DISPLAY, "-frames:v", "1", shot],
        { encoding: "utf8" },
      );
      return { status: r.status, error: r.stderr };
    },
    click({ env }, { x, y }) {
      const r = spawnSync("xdotool", ["mousemove", String(x), String(y), "click", "1"], {
        encoding: "utf8",
        env: { ...process.env, DISPLAY: env.DISPLAY },
      });
      return { status: r.status, error: r.stderr };
    },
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
