/**
 * How far one RGBA frame is from another: peak signal-to-noise ratio per
 * channel, and the largest channel difference away from object edges (where
 * a sub-pixel change of coverage may move a whole pixel's value).
 */
export interface FrameDiff {
  /** dB for R, G, B and A; Infinity when the channel is identical. */
  psnr: [number, number, number, number];
  /** Largest |a − b| of any channel at a pixel that is not on an edge. */
  maxOffEdge: number;
  /** Pixels counted as edges. */
  edgePixels: number;
}

/** A neighbour differing from a pixel by more than this in some channel makes it an edge. */
export const EDGE_STEP = 48;

/**
 * Pixels next to a sharp step in either frame, widened by one pixel: object
 * outlines and the borders of high-contrast detail, where antialiasing
 * decides the value.
 */
export function edgeMask(a: Uint8Array, b: Uint8Array, width: number, height: number): Uint8Array {
  const step = new Uint8Array(width * height);
  const differ = (img: Uint8Array, p: number, q: number) =>
    Math.abs(img[p] - img[q]) > EDGE_STEP ||
    Math.abs(img[p + 1] - img[q + 1]) > EDGE_STEP ||
    Math.abs(img[p + 2] - img[q + 2]) > EDGE_STEP ||
    Math.abs(img[p + 3] - img[q + 3]) > EDGE_STEP;
  for (const img of [a, b]) {
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = y * width + x;
        if (x + 1 < width && differ(img, i * 4, i * 4 + 4)) step[i] = step[i + 1] = 1;
        if (y + 1 < height && differ(img, i * 4, (i + width) * 4)) step[i] = step[i + width] = 1;
      }
    }
  }
  const mask = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (!step[y * width + x]) continue;
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const nx = x + dx;
          const ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < width && ny < height) mask[ny * width + nx] = 1;
        }
      }
    }
  }
  return mask;
}

export function frameDiff(a: Uint8Array, b: Uint8Array, width: number, height: number): FrameDiff {
  const n = width * height;
  if (a.length !== n * 4 || b.length !== n * 4) {
    throw new Error(`frames of ${a.length} and ${b.length} bytes for ${width}x${height}`);
  }
  const mask = edgeMask(a, b, width, height);
  const squared = [0, 0, 0, 0];
  let maxOffEdge = 0;
  let edgePixels = 0;
  for (let i = 0; i < n; i++) {
    const edge = mask[i] === 1;
    if (edge) edgePixels++;
    for (let c = 0; c < 4; c++) {
      const d = a[i * 4 + c] - b[i * 4 + c];
      squared[c] += d * d;
      if (!edge && Math.abs(d) > maxOffEdge) maxOffEdge = Math.abs(d);
    }
  }
  const psnr = squared.map((s) =>
    s === 0 ? Infinity : 10 * Math.log10((255 * 255) / (s / n)),
  ) as FrameDiff["psnr"];
  return { psnr, maxOffEdge, edgePixels };
}

/** The equality an exported frame must keep with the reference rendering. */
export const MIN_PSNR_DB = 40;
export const MAX_OFF_EDGE = 24;

export function framesMatch(d: FrameDiff): boolean {
  return d.psnr.every((p) => p >= MIN_PSNR_DB) && d.maxOffEdge <= MAX_OFF_EDGE;
}
