/**
 * Factory wallpapers: the picture a screen shows when it has no media of its own, chosen
 * to match the body colour. The files live in a folder the desktop shell keeps; until the
 * interface learns where that folder is, no factory wallpapers are shown.
 */
import type { DeviceColor } from "./types";

/** Models that come with factory wallpapers. */
export const wallpaperModels: ReadonlySet<string> = new Set([
  "iphone-11-pro",
  "iphone12-2020",
  "iphone-12-pro",
  "iphone-12-pro-bezel-less",
  "iphone-13",
  "iphone-13-mini",
  "iphone-13-pro-max",
  "iphone-14-pro",
  "iphone-14-pro-max",
  "iphone-15",
  "iphone-15-plus",
  "iphone-15-pro",
  "iphone-15-pro-max",
  "iphone-16",
  "iphone-16-plus",
  "iphone-16-pro",
  "iphone-16-pro-max",
  "iphone-17-pro",
  "iphone-air",
  "ipad-pro-11",
  "apple-ipad-m1-2021",
  "apple-ipad-2021-magic-keyboard",
  "ipad-mini-6",
  "generic-tablet",
  "infinity-tablet",
  "macbook-air-2018",
  "macbook-air-m1",
  "macbook-air-m2-13-inch",
  "macbook-air-m2-15-inch",
  "macbook-16",
  "m1-macbook-pro-16-inch",
  "macbook-pro-m3-14-inch",
  "macbook-pro-m3-16-inch",
  "imac-24",
  "xdr-2019",
  "galaxy-note-20-ultra",
  "galaxy-s25",
  "galaxy-s25-plus",
  "samsung-s21",
  "s9",
  "9-pro",
  "pixel-4a",
]);

/** Colours (by name) of wallpaper models that have no wallpaper of their own. */
const missingWallpapers: Readonly<Record<string, (name: string) => boolean>> = {
  "iphone-11-pro": (name) => name !== "Dourado",
  "iphone12-2020": (name) => name === "Branco",
};

/**
 * File-name form of a colour name: accents removed, lower case, every run of other
 * characters than a–z and 0–9 turned into one "-", no "-" at either end.
 */
export function slug(text: string): string {
  return text
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

export function wallpaperPath(modelId: string, colorName: string): string {
  return `/wallpapers/${modelId}--${slug(colorName)}.webp`;
}

/** The colours of a model that have a factory wallpaper, in the model's colour order. */
export function colorsWithWallpaper(
  modelId: string,
  colors: readonly DeviceColor[],
): DeviceColor[] {
  if (!wallpaperModels.has(modelId)) return [];
  const missing = missingWallpapers[modelId];
  return colors.filter((c) => !missing?.(c.name));
}

/** Last path segment: the name under which the shell stores a wallpaper file. */
export function wallpaperFileName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

/** Turns a wallpaper file name into a URL the webview can load, or null when unknown. */
export type WallpaperUrlResolver = (fileName: string) => string;

let resolver: WallpaperUrlResolver | null = null;
const listeners = new Set<() => void>();

/**
 * Tells the catalog how to reach the shell's wallpaper folder. `null` switches factory
 * wallpapers off (the folder could not be found).
 */
export function setWallpaperFolder(resolve: WallpaperUrlResolver | null): void {
  resolver = resolve;
  for (const listener of listeners) listener();
}

/**
 * Calls `listener` whenever the wallpaper folder changes or the shell has finished filling
 * it; returns the unsubscribe function.
 */
export function subscribeWallpaperFolder(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function wallpaperUrl(path: string): string | undefined {
  return resolver ? resolver(wallpaperFileName(path)) : undefined;
}

/** Wallpapers a screen shows, asked for on their own ahead of the whole folder. */
const wanted = new Set<string>();
let fetchOne: ((name: string) => void) | null = null;
let fetchAll: (() => void) | null = null;

/** Asks the shell again for every file the folder lacks (after the service was unreachable). */
export function refetchWallpapers(): void {
  fetchAll?.();
}

/**
 * Asks the shell for one factory wallpaper (a path of the catalog) on its own, so a screen that
 * shows it does not wait for the whole folder's sync on a fresh machine (about 150 files).
 * Before the folder is connected the name is kept and asked for once it is.
 */
export function wantWallpaper(path: string): void {
  const name = wallpaperFileName(path);
  if (wanted.has(name)) return;
  wanted.add(name);
  fetchOne?.(name);
}

/** What the start-up needs from the shell to find and fill the wallpaper folder. */
export interface WallpaperShell {
  /** Absolute path of the wallpaper folder ("wallpapers_dir"). */
  wallpapersDir(): Promise<string>;
  /** Asks the shell to fetch missing files ("wallpapers_sync"). */
  wallpapersSync(nomes: string[]): Promise<unknown>;
  /** The shell's local-file URL for an absolute path. */
  fileUrl(path: string): string;
}

/**
 * Finds the wallpaper folder and asks the shell to fill it. Without a folder the session
 * shows plain screens; a failed sync only means some pictures stay missing, so it is ignored
 * and not waited for. Screens ask for their picture at once, before a fresh folder holds it,
 * so the listeners hear again once the sync has settled: a picture that failed to load then
 * is asked for again.
 */
export async function connectWallpaperFolder(
  shell: WallpaperShell,
  fileNames: readonly string[],
): Promise<boolean> {
  let dir: string;
  try {
    dir = await shell.wallpapersDir();
  } catch {
    setWallpaperFolder(null);
    return false;
  }
  const base = dir.endsWith("/") ? dir : `${dir}/`;
  const resolve: WallpaperUrlResolver = (name) => shell.fileUrl(base + name);
  setWallpaperFolder(resolve);
  const filled = () => {
    if (resolver !== resolve) return;
    for (const listener of listeners) listener();
  };
  const sync = (names: string[]) => {
    try {
      shell.wallpapersSync(names).then(filled, filled);
    } catch {
      // A shell that throws synchronously is treated like a failed sync.
    }
  };
  fetchOne = (name) => sync([name]);
  fetchAll = () => {
    sync([...fileNames]);
    // The shell runs each call on a worker of its own, so these arrive while the rest is fetched.
    for (const name of wanted) sync([name]);
  };
  fetchAll();
  return true;
}
