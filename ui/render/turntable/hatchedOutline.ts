/**
 * The outline a tile shows in place of its picture while its model is being dragged: a rim
 * about 3 px wide around the model's silhouette, in accent colour, kept only in 45° stripes.
 * Built once per model, frame and size, and reused.
 */
import type { DeviceModel } from "../../model/catalog";
import { renderTurntableStrip } from "./stripRenderer";
import { liveBase, shippedStrip } from "./Thumbnails";
import { STRIP_FRAMES } from "./turntableFrame";

const ACCENT_FALLBACK = "#0a84ff";
const SHIFTS: ReadonlyArray<[number, number]> = [
  [3, 0],
  [-3, 0],
  [0, 3],
  [0, -3],
  [2, 2],
  [2, -2],
  [-2, 2],
  [-2, -2],
];
const STRIPE_PERIOD = 7;
const STRIPE_BAR = 4;

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((done, fail) => {
    const img = new Image();
    img.onload = () => done(img);
    img.onerror = () => fail(new Error(`imagem não carregou: ${url}`));
    img.src = url;
  });
}

/** The strip image and the frame of it that matches shipped frame `frame`. */
async function stripFrame(
  entry: DeviceModel,
  frame: number,
): Promise<{ img: HTMLImageElement; index: number }> {
  try {
    return { img: await loadImage(shippedStrip(entry.id)), index: frame };
  } catch {
    const url = await renderTurntableStrip(entry, entry.colors[0]?.hex ?? "#888888");
    return { img: await loadImage(url), index: (frame + liveBase(entry, 0)) % STRIP_FRAMES };
  }
}

function accent(): string {
  if (typeof document === "undefined") return ACCENT_FALLBACK;
  const v = getComputedStyle(document.documentElement).getPropertyValue("--accent").trim();
  return v || ACCENT_FALLBACK;
}

function stripes(ctx: CanvasRenderingContext2D): CanvasPattern | null {
  const tile = document.createElement("canvas");
  tile.width = tile.height = STRIPE_PERIOD;
  const t = tile.getContext("2d")!;
  t.fillStyle = "#000";
  // Bars at 45°: pixels whose (x + y) falls in the first 4 of every 7.
  for (let y = 0; y < STRIPE_PERIOD; y++)
    for (let x = 0; x < STRIPE_PERIOD; x++)
      if ((x + y) % STRIPE_PERIOD < STRIPE_BAR) t.fillRect(x, y, 1, 1);
  return ctx.createPattern(tile, "repeat");
}

/** Draws the hatched rim of one frame of a strip into a square canvas `size` px wide. */
export function drawOutline(
  img: CanvasImageSource & { height: number },
  index: number,
  size: number,
): HTMLCanvasElement {
  const side = img.height;
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = size;
  const ctx = canvas.getContext("2d")!;
  const draw = (dx: number, dy: number) =>
    ctx.drawImage(img, index * side, 0, side, side, dx, dy, size, size);
  for (const [dx, dy] of SHIFTS) draw(dx, dy);
  ctx.globalCompositeOperation = "destination-out";
  draw(0, 0);
  ctx.globalCompositeOperation = "source-in";
  ctx.fillStyle = accent();
  ctx.fillRect(0, 0, size, size);
  const pattern = stripes(ctx);
  if (pattern) {
    ctx.globalCompositeOperation = "destination-in";
    ctx.fillStyle = pattern;
    ctx.fillRect(0, 0, size, size);
  }
  ctx.globalCompositeOperation = "source-over";
  return canvas;
}

const outlines = new Map<string, Promise<string | null>>();

/** A data URL of the outline of `entry` at shipped frame `frame`, or null when no strip exists. */
export function hatchedOutline(
  entry: DeviceModel,
  frame: number,
  size: number,
): Promise<string | null> {
  const key = `${entry.id}|${frame}|${Math.round(size)}`;
  let found = outlines.get(key);
  if (!found) {
    found = stripFrame(entry, frame).then(
      ({ img, index }) => drawOutline(img, index, Math.round(size)).toDataURL(),
      () => null,
    );
    outlines.set(key, found);
  }
  return found;
}
