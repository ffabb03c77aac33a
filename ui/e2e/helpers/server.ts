// The one way browser tests serve the interface: a Vite dev server of the sources (with extra
// routes a test needs) or `vite preview` of the built interface, always on a free loopback port.
import type { IncomingMessage, ServerResponse } from "node:http";
import { resolve } from "node:path";
import { createServer, preview, type InlineConfig } from "vite";

export const UI_ROOT = resolve(__dirname, "../..");

export type Route = (req: IncomingMessage, res: ServerResponse) => void;

export interface TestServer {
  /** http://127.0.0.1:port */
  base: string;
  close(): Promise<void>;
}

/** A blank page on the same origin, for tests that import modules into it. */
export const blankPage =
  (title: string): Route =>
  (_req, res) => {
    res.setHeader("content-type", "text/html");
    res.end(`<!doctype html><title>${title}</title>`);
  };

function baseOf(address: ReturnType<import("node:net").Server["address"]>): string {
  if (!address || typeof address === "string") throw new Error("no port");
  return `http://127.0.0.1:${address.port}`;
}

/** Serves the sources through Vite, plus `routes` (path → handler). */
export async function startDevServer(
  options: { routes?: Record<string, Route>; optimizeDeps?: InlineConfig["optimizeDeps"] } = {},
): Promise<TestServer> {
  const server = await createServer({
    configFile: false,
    root: UI_ROOT,
    logLevel: "silent",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false },
    optimizeDeps: options.optimizeDeps ?? { noDiscovery: true, include: [] },
    plugins: [
      {
        name: "test-routes",
        configureServer(s) {
          for (const [path, route] of Object.entries(options.routes ?? {}))
            s.middlewares.use(path, route);
        },
      },
    ],
  });
  await server.listen();
  return { base: baseOf(server.httpServer!.address()), close: () => server.close() };
}

/**
 * Serves the built interface (`dist/`, or `outDir`) with the project's own Vite config; `routes`
 * (path → handler) answer before anything else, the model library included.
 */
export async function startPreviewServer(
  options: { outDir?: string; routes?: Record<string, Route> } = {},
): Promise<TestServer> {
  const server = await preview({
    root: UI_ROOT,
    logLevel: "silent",
    ...(options.outDir && { build: { outDir: options.outDir } }),
    plugins: [
      {
        name: "test-routes",
        enforce: "pre",
        configurePreviewServer(s) {
          for (const [path, route] of Object.entries(options.routes ?? {}))
            s.middlewares.use(path, route);
        },
      },
    ],
    preview: { host: "127.0.0.1", port: 0, strictPort: false, open: false },
  });
  return {
    base: baseOf(server.httpServer.address()),
    close: () => new Promise<void>((done) => void server.close().then(() => done())),
  };
}
