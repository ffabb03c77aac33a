import { chromium, type Browser } from "playwright-core";

/** Debian's Chromium; the tests never download a browser of their own. */
export const CHROMIUM_PATH = "/usr/bin/chromium";

/** No sandbox (the tests may run as root) and no traffic beyond loopback. */
export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/** WebGL through SwiftShader, for pages that draw the 3D scene. */
export const WEBGL_ARGS = ["--use-gl=swiftshader", "--enable-unsafe-swiftshader"];

/** Starts headless Chromium; without `extraArgs` the GPU is off altogether. */
export function launchChromium(extraArgs: string[] = ["--disable-gpu"]): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS, ...extraArgs] });
}
