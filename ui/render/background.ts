import { openProjectPicture } from "./pictures";

/** The kinds of background a project can have behind its devices. */
export type BackgroundLike =
  | { type: "transparent" }
  | { type: "color"; color: string }
  | { type: "gradient"; from: string; to: string; angle: number }
  | { type: "image"; src: string; blur: number };

type Ctx2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
type Surface = HTMLCanvasElement | OffscreenCanvas;

/** True when something must be painted behind the 3D frame. */
export function backgroundIsDrawn(bg: BackgroundLike): boolean {
  if (bg.type === "transparent") return false;
  if (bg.type === "image") return Boolean(bg.src);
  return true;
}

/**
 * The line of a CSS-style linear gradient given by an angle: 0° runs bottom to
 * top, 90° left to right, through the centre, long enough to reach the corners.
 */
export function gradientLine(angleDeg: number, w: number, h: number) {
  const a = ((Number.isFinite(angleDeg) ? angleDeg : 0) * Math.PI) / 180;
  const dx = Math.sin(a);
  const dy = -Math.cos(a);
  const length = Math.abs(w * Math.sin(a)) + Math.abs(h * Math.cos(a));
  const cx = w / 2;
  const cy = h / 2;
  return {
    x0: cx - (dx * length) / 2,
    y0: cy - (dy * length) / 2,
    x1: cx + (dx * length) / 2,
    y1: cy + (dy * length) / 2,
    length,
  };
}

/** Sizes of three box blurs that together approximate a Gaussian of σ. */
export function boxesForGauss(sigma: number, n = 3): number[] {
  const ideal = Math.sqrt((12 * sigma * sigma) / n + 1);
  let wl = Math.floor(ideal);
  if (wl % 2 === 0) wl--;
  wl = Math.max(1, wl);
  const wu = wl + 2;
  const m = Math.round((12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4));
  const sizes: number[] = [];
  for (let i = 0; i < n; i++) sizes.push(i < m ? wl : wu);
  return sizes;
}

/**
 * The reduced copy a blur runs on: wide enough that σ is about 24 working
 * pixels, never under 64 nor over the target width or 1920 pixels.
 */
export function blurWorkingSize(fraction: number, w: number, h: number) {
  const width = Math.max(64, Math.min(Math.round(24 / fraction), Math.min(w, 1920)));
  const height = Math.max(1, Math.round((width * h) / w));
  return { width, height, sigma: fraction * width };
}

/** Blur fraction of a background: pixels of blur per pixel of output width. */
export function blurFraction(blur: number, referenceWidth: number): number {
  return Math.max(0, Number.isFinite(blur) ? blur : 0) / Math.max(1, referenceWidth);
}

function boxPass(
  src: Uint8ClampedArray,
  dst: Uint8ClampedArray,
  w: number,
  h: number,
  r: number,
  horizontal: boolean,
) {
  const lines = horizontal ? h : w;
  const len = horizontal ? w : h;
  const stride = horizontal ? 4 : w * 4;
  const window = 2 * r + 1;
  for (let line = 0; line < lines; line++) {
    const start = horizontal ? line * w * 4 : line * 4;
    for (let ch = 0; ch < 4; ch++) {
      const at = (i: number) => src[start + Math.min(len - 1, Math.max(0, i)) * stride + ch];
      let sum = 0;
      for (let i = -r; i <= r; i++) sum += at(i);
      for (let i = 0; i < len; i++) {
        dst[start + i * stride + ch] = Math.round(sum / window);
        sum += at(i + r + 1) - at(i - r);
      }
    }
  }
}

/** Three running-sum box blurs over straight RGBA, edges clamped. In place. */
export function blurPixels(pixels: Uint8ClampedArray, w: number, h: number, sigma: number): void {
  if (!(sigma >= 0.5) || w <= 0 || h <= 0) return;
  const scratch = new Uint8ClampedArray(pixels.length);
  for (const size of boxesForGauss(sigma)) {
    const r = (size - 1) / 2;
    if (r < 1) continue;
    boxPass(pixels, scratch, w, h, r, true);
    boxPass(scratch, pixels, w, h, r, false);
  }
}

function makeCanvas(w: number, h: number): Surface {
  if (typeof document !== "undefined") {
    const c = document.createElement("canvas");
    c.width = w;
    c.height = h;
    return c;
  }
  return new OffscreenCanvas(w, h);
}

type Picture = CanvasImageSource & { width: number; height: number };

function pictureSize(img: CanvasImageSource): { width: number; height: number } {
  const i = img as { naturalWidth?: number; naturalHeight?: number; width: number; height: number };
  return { width: i.naturalWidth || i.width, height: i.naturalHeight || i.height };
}

/** Halves large pictures step by step before the final scaling, which keeps the reduction free of aliasing. */
export function halveToward(image: CanvasImageSource, w: number, h: number): CanvasImageSource {
  const size = pictureSize(image);
  const a = Math.max(w / size.width, h / size.height);
  if (a >= 0.5) return image;
  let current: CanvasImageSource = image;
  let cw = size.width;
  let ch = size.height;
  while (cw * 0.5 >= size.width * a && cw > 2 && ch > 2) {
    const nw = Math.max(1, Math.round(cw / 2));
    const nh = Math.max(1, Math.round(ch / 2));
    const c = makeCanvas(nw, nh);
    const ctx = c.getContext("2d") as Ctx2D | null;
    if (!ctx) break;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(current, 0, 0, nw, nh);
    current = c as Picture;
    cw = nw;
    ch = nh;
  }
  return current;
}

/** Draws a picture to cover w × h, cropping the overflowing sides equally. */
export function coverRect(imgW: number, imgH: number, w: number, h: number) {
  const scale = Math.max(w / imgW, h / imgH);
  const dw = imgW * scale;
  const dh = imgH * scale;
  return { x: (w - dw) / 2, y: (h - dh) / 2, width: dw, height: dh };
}

function drawCover(ctx: Ctx2D, image: CanvasImageSource, w: number, h: number) {
  const size = pictureSize(image);
  const r = coverRect(size.width, size.height, w, h);
  ctx.drawImage(image, r.x, r.y, r.width, r.height);
}

let blurredCache: { key: string; canvas: Surface } | null = null;

export function blurredBackgroundImage(
  image: CanvasImageSource,
  src: string,
  fraction: number,
  w: number,
  h: number,
): Surface {
  const work = blurWorkingSize(fraction, w, h);
  const key = `${src}|${work.width}x${work.height}|${work.sigma.toFixed(3)}`;
  if (blurredCache?.key === key) return blurredCache.canvas;
  const canvas = makeCanvas(work.width, work.height);
  const ctx = canvas.getContext("2d", { willReadFrequently: true }) as Ctx2D | null;
  if (!ctx) throw new Error("Contexto 2D indisponível para o fundo");
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  drawCover(ctx, halveToward(image, work.width, work.height), work.width, work.height);
  const data = ctx.getImageData(0, 0, work.width, work.height);
  blurPixels(data.data, work.width, work.height, work.sigma);
  ctx.putImageData(data, 0, 0);
  blurredCache = { key, canvas };
  return canvas;
}

// Decoded background pictures, most recently used last.
const MAX_IMAGES = 3;
const images = new Map<string, CanvasImageSource>();
const loading = new Map<string, Promise<void>>();

export function cachedBackgroundImage(src: string): CanvasImageSource | undefined {
  return images.get(src);
}

/** Opened with the picture picker's checks: local, within its size limits, fully decoded. */
function decode(src: string): Promise<CanvasImageSource> {
  return openProjectPicture(src);
}

/** Loads a background picture into the cache; never fails. */
export function preloadBackgroundImage(bg: BackgroundLike): Promise<void> {
  if (bg.type !== "image" || !bg.src) return Promise.resolve();
  const src = bg.src;
  const hit = images.get(src);
  if (hit) {
    images.delete(src);
    images.set(src, hit);
    return Promise.resolve();
  }
  const pending = loading.get(src);
  if (pending) return pending;
  const job = decode(src)
    .then((img) => {
      images.set(src, img);
      while (images.size > MAX_IMAGES) images.delete(images.keys().next().value as string);
    })
    .catch(() => undefined)
    .finally(() => loading.delete(src));
  loading.set(src, job);
  return job;
}

/** Paints a background over w × h; `reference` is the project's output width. */
export function paintBackground(
  ctx: Ctx2D,
  bg: BackgroundLike,
  w: number,
  h: number,
  reference: number,
): void {
  ctx.clearRect(0, 0, w, h);
  switch (bg.type) {
    case "transparent":
      return;
    case "color":
      ctx.fillStyle = bg.color;
      ctx.fillRect(0, 0, w, h);
      return;
    case "gradient": {
      const l = gradientLine(bg.angle, w, h);
      const g = ctx.createLinearGradient(l.x0, l.y0, l.x1, l.y1);
      g.addColorStop(0, bg.from);
      g.addColorStop(1, bg.to);
      ctx.fillStyle = g;
      ctx.fillRect(0, 0, w, h);
      return;
    }
    case "image": {
      const img = bg.src ? images.get(bg.src) : undefined;
      if (!img) return;
      const f = blurFraction(bg.blur, reference);
      const before = ctx.imageSmoothingQuality;
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = "high";
      if (f <= 0) drawCover(ctx, img, w, h);
      else ctx.drawImage(blurredBackgroundImage(img, bg.src, f, w, h), 0, 0, w, h);
      ctx.imageSmoothingQuality = before;
    }
  }
}
