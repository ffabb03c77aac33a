// What the specs that drive the built interface in the real shell share: serving ui/dist with
// something added to its page, the model service, and the screen (screenshots, pointer clicks).
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import http from "node:http";
import path from "node:path";

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".webp": "image/webp",
};

/**
 * Serves the built interface on a free loopback port. `page(html)` rewrites index.html (to add
 * a reporter or a driver); `extra` maps further URL paths to files.
 */
export function serveApp(root, page, extra = {}) {
  const dist = path.join(root, "ui/dist");
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const url = new URL(req.url, "http://127.0.0.1");
      let file = extra[url.pathname] ?? path.join(dist, decodeURIComponent(url.pathname));
      if (!extra[url.pathname] && (!file.startsWith(dist) || !existsSync(file) || statSync(file).isDirectory()))
        file = path.join(dist, "index.html");
      let body = readFileSync(file);
      if (file === path.join(dist, "index.html")) body = page(body.toString());
      res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" });
      res.end(body);
    });
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

/** The model service beside the shell on a free loopback port: { child, base }. */
export async function startModelService(context) {
  const child = spawn(
    path.resolve(path.dirname(context.shellBin), "../acervo/acervo"),
    ["--host", "127.0.0.1", "--port", "0", "--library", path.join(context.root, "library")],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  process.on("exit", () => child.kill());
  const base = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("\n")) resolve(out.split("\n")[0]);
    });
    child.on("exit", () => reject(new Error("acervo did not start")));
  });
  return { child, base };
}

/** A picture of the whole X display in `file`. */
export function screenshot(display, file) {
  mkdirSync(path.dirname(file), { recursive: true });
  const r = spawnSync(
    "ffmpeg",
    ["-loglevel", "error", "-y", "-f", "x11grab", "-i", display, "-frames:v", "1", file],
    { encoding: "utf8" },
  );
  return { status: r.status, error: r.stderr };
}

/** A real pointer click at screen coordinates. */
export function click(display, x, y) {
  const r = spawnSync("xdotool", ["mousemove", String(x), String(y), "click", "1"], {
    encoding: "utf8",
    env: { ...process.env, DISPLAY: display },
  });
  return { status: r.status, error: r.stderr };
}

/** Any xdotool command line on the display (key, type, mousemove, click --repeat …). */
export function xdotool(display, args) {
  const r = spawnSync("xdotool", args, {
    encoding: "utf8",
    env: { ...process.env, DISPLAY: display },
  });
  return { status: r.status, error: r.stderr };
}
