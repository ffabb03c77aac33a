import { createReadStream, existsSync, statSync } from "node:fs";
import { resolve } from "node:path";
import type { Connect, Plugin } from "vite";

const TYPES: Record<string, string> = {
  glb: "model/gltf-binary",
  webp: "image/webp",
  png: "image/png",
  jpg: "image/jpeg",
};

/**
 * Serves the generated library at /models/<id>.glb and /wallpapers/<file> for
 * `vite` and `vite preview`, so a plain browser shows real models and factory
 * wallpapers too. Nothing is copied into dist/: the desktop shell fetches both
 * through its own store.
 */
export function modelsFromLibrary(folder: string): Plugin {
  const library = resolve(folder);
  const serve: Connect.NextHandleFunction = (req, res, next) => {
    const url = decodeURIComponent((req.url ?? "").split("?")[0]);
    const m = /^\/(models|wallpapers)\/([A-Za-z0-9._ -]+\.(glb|webp|png|jpg))$/.exec(url);
    if (!m || m[2].startsWith(".") || (m[1] === "models") !== (m[3] === "glb")) return next();
    const root = resolve(library, m[1]);
    const file = resolve(root, m[2]);
    if (!file.startsWith(root + "/") || !existsSync(file) || !statSync(file).isFile()) {
      res.statusCode = 404;
      res.end();
      return;
    }
    res.setHeader("Content-Type", TYPES[m[3]]);
    res.setHeader("Content-Length", String(statSync(file).size));
    createReadStream(file).pipe(res);
  };
  return {
    name: "pravelin-models",
    configureServer(server) {
      server.middlewares.use(serve);
    },
    configurePreviewServer(server) {
      server.middlewares.use(serve);
    },
  };
}
