/**
 * The built-in device catalog: the model records after colours, files and wallpapers have
 * been filled in, their lookup, the order pickers list them in, and size helpers.
 */
import { brands, brandLabels, releaseYears } from "./brands";
import { modelColors, palettes } from "./colors";
import { catalogEntries, type CatalogEntry } from "./entries";
import type { Brand, DeviceModel, Size2 } from "./types";
import { colorsWithWallpaper, wallpaperFileName, wallpaperPath, wallpaperUrl } from "./wallpapers";

export type * from "./types";
export { brandLabels, palettes, modelColors, catalogEntries };
export {
  connectWallpaperFolder,
  setWallpaperFolder,
  slug,
  subscribeWallpaperFolder,
  wallpaperFileName,
  wallpaperModels,
  wallpaperPath,
  type WallpaperShell,
  type WallpaperUrlResolver,
} from "./wallpapers";

export const DEFAULT_MODEL_ID = "iphone-17-pro";

function mergeEntry(entry: CatalogEntry): DeviceModel {
  const colors = [...(modelColors[entry.id] ?? palettes[entry.category])];
  const withWallpaper = colorsWithWallpaper(entry.id, colors);
  const screensByColor: Record<string, string> = {};
  for (const c of withWallpaper) {
    screensByColor[c.hex.toLowerCase()] = wallpaperPath(entry.id, c.name);
  }
  const first = colors[0];
  const defaultScreen =
    withWallpaper.length === 0
      ? undefined
      : (screensByColor[first.hex.toLowerCase()] ?? wallpaperPath(entry.id, withWallpaper[0].name));
  return {
    id: entry.id,
    name: entry.name,
    category: entry.category,
    body: entry.body,
    screen: entry.screen,
    pixelRatio: entry.pixelRatio,
    bezel: entry.bezel,
    ...(entry.screenSize && { screenSize: entry.screenSize }),
    colors,
    model: `/models/${entry.id}.glb`,
    icon: entry.icon ?? `/icons/${entry.id}.png`,
    screenMesh: entry.screenMesh ?? "Screen",
    screenUvFlip: "v",
    ...(entry.hidden && { hidden: true }),
    procedural: false,
    ...(entry.safeAreaTop !== undefined && { safeAreaTop: entry.safeAreaTop }),
    ...(entry.hinge && { hinge: entry.hinge }),
    ...(defaultScreen && { defaultScreen }),
    ...(withWallpaper.length > 0 && { screensByColor }),
  };
}

/** Every built-in model, in source order. */
export const deviceModels: readonly DeviceModel[] = catalogEntries.map(mergeEntry);

const byId = new Map(deviceModels.map((m) => [m.id, m]));

/** The model with this id; an unknown id is an error that names it. */
export function getDeviceModel(id: string): DeviceModel {
  const model = byId.get(id);
  if (!model) throw new Error(`Device model desconhecido: ${id}`);
  return model;
}

/** The model with this id, or undefined: for callers that skip what they cannot resolve. */
export function findDeviceModel(id: string): DeviceModel | undefined {
  return byId.get(id);
}

export function releaseYear(id: string): number | undefined {
  return releaseYears[id];
}

export function brandOf(id: string): Brand {
  return brands[id] ?? "generico";
}

const collator = new Intl.Collator("pt-BR", { numeric: false });

/** Newer models first, models without a year after those with one, then by name. */
export function comparePickerOrder(a: DeviceModel, b: DeviceModel): number {
  const ya = releaseYear(a.id);
  const yb = releaseYear(b.id);
  if (ya !== undefined && yb === undefined) return -1;
  if (ya === undefined && yb !== undefined) return 1;
  if (ya !== undefined && yb !== undefined && ya !== yb) return yb - ya;
  return collator.compare(a.name, b.name);
}

/** The models pickers offer, in picker order. */
export const pickerModels: readonly DeviceModel[] = deviceModels
  .filter((m) => !m.hidden)
  .sort(comparePickerOrder);

/** Width ÷ height of the visible screen. */
export function screenAspect(model: DeviceModel): number {
  if (model.screenSize) return model.screenSize.width / model.screenSize.height;
  return (model.body.width - 2 * model.bezel) / (model.body.height - 2 * model.bezel);
}

/** Pixel size a picture for this screen is cropped to. */
export function screenOutputSize(model: DeviceModel): Size2 {
  return {
    width: model.screen.width,
    height: Math.round(model.screen.width / screenAspect(model)),
  };
}

export function coverScreenSize(model: DeviceModel): Size2 | undefined {
  return model.cover
    ? { width: model.cover.screen.width, height: model.cover.screen.height }
    : undefined;
}

/** True for models with a lid or a folding animation. */
export function isArticulated(model: DeviceModel): boolean {
  return model.hinge !== undefined || model.fold !== undefined;
}

/**
 * Local URL of the factory wallpaper for a body colour (upper or lower case), falling back
 * to the model's default wallpaper; undefined when there is none or the folder is unknown.
 */
export function factoryWallpaper(model: DeviceModel, color?: string): string | undefined {
  const path = factoryWallpaperPath(model, color);
  return path ? wallpaperUrl(path) : undefined;
}

/** The catalog path of that wallpaper, known before the folder is. */
export function factoryWallpaperPath(model: DeviceModel, color?: string): string | undefined {
  return (color && model.screensByColor?.[color.toLowerCase()]) || model.defaultScreen;
}

/** Distinct file names of every factory wallpaper, for the shell to fetch. */
export function wallpaperFileNames(): string[] {
  const names = new Set<string>();
  for (const m of deviceModels) {
    for (const path of Object.values(m.screensByColor ?? {})) names.add(wallpaperFileName(path));
  }
  return [...names];
}
