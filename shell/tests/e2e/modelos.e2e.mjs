// The model and wallpaper store through the real shell and bridge, against the
// real model service serving the generated library: a fresh data folder fills
// as models and wallpapers are fetched.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, statSync } from "node:fs";
import path from "node:path";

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

export default {
  page: "modelos.html",
  timeoutMs: 90_000,
  async prepare(context) {
    const acervo = path.resolve(path.dirname(context.shellBin), "../acervo/acervo");
    service = spawn(acervo, ["--port", "0", "--library", path.join(context.root, "library")], {
      stdio: ["ignore", "pipe", "ignore"],
    });
    process.on("exit", () => service.kill());
    context.apiBase = await new Promise((resolve, reject) => {
      let out = "";
      service.stdout.on("data", (chunk) => {
        out += chunk;
        if (out.includes("\n")) resolve(out.split("\n")[0]);
      });
      service.on("exit", () => reject(new Error("acervo did not start")));
    });
  },
  env: ({ apiBase }) => ({ PRAVELIN_API_BASE: apiBase }),
  check({ home, root }) {
    service.kill();
    const results = [];
    const cached = findFile(home, "/modelos/iphone-17-pro.pvn");
    const original = readFileSync(path.join(root, "library/models/iphone-17-pro.glb"));
    results.push({
      name: "the downloaded model is cached byte for byte",
      ok: cached !== undefined && readFileSync(cached).equals(original),
      detail: cached ?? "no iphone-17-pro.pvn under HOME",
    });
    const wallpaper = findFile(home, "/wallpapers/iphone-17-pro--laranja-cosmico.webp");
    results.push({
      name: "the wallpaper landed in the wallpaper folder",
      ok: wallpaper !== undefined && readFileSync(wallpaper).subarray(8, 12).toString() === "WEBP",
      detail: wallpaper ?? "missing",
    });
    return results;
  },
};
