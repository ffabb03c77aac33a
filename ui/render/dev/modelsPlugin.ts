import { createReadStream, existsSync, statSync } from "node:fs";
import { resolve } from "node:path";
import type { Connect, Plugin } from "vite";

/**
 * Serves the generated model library at /models/<id>.glb for `vite` and
 * `vite preview`, so a plain browser shows real models too. Nothing is copied
 * into dist/: the desktop shell fetches models through its own store.
 */
export function modelsFromLibrary(folder: string): Plugin {
  const root = resolve(folder);
  const serve: Connect.NextHandleFunction = (req, res, next) => {
    const url = (req.url ?? "").split("?")[0];
    const m = /^\/models\/([A-Za-z0-9._-]+\.glb)$/.exec(url);
    if (!m || m[1].startsWith(".")) return next();
    const file = resolve(root, m[1]);
    if (!file.startsWith(root + "/") || !existsSync(file) || !statSync(file).isFile()) {
      res.statusCode = 404;
      res.end();
      return;
    }
    res.setHeader("Content-Type", "model/gltf-binary");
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
