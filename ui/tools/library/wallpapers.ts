// Factory wallpapers: a soft abstract gradient in the body colour's family,
// one per (model, colour) the catalog lists, at the model's screen resolution.
import { createHash } from "node:crypto";
import { writeFileSync, renameSync } from "node:fs";
import { join } from "node:path";
import sharp from "sharp";
import { Color } from "three";
import type { DeviceModel } from "../../model/catalog";

export interface WallpaperJob {
  /** File name, for example "iphone-15-pro--titanio-azul.webp". */
  name: string;
  hex: string;
  width: number;
  height: number;
}

/** Every wallpaper the catalog names, each once. */
export function wallpaperJobs(models: readonly DeviceModel[]): WallpaperJob[] {
  const jobs = new Map<string, WallpaperJob>();
  for (const m of models) {
    for (const [hex, path] of Object.entries(m.screensByColor ?? {})) {
      const name = path.split("/").pop()!;
      if (!jobs.has(name))
        jobs.set(name, { name, hex, width: m.screen.width, height: m.screen.height });
    }
  }
  return [...jobs.values()];
}

/** A small deterministic generator, so every build draws the same pictures. */
function random(seed: string): () => number {
  let state = createHash("sha256").update(seed).digest().readUInt32LE(0) || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
}

const clamp = (v: number, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));

/** Linear RGB of a colour given in HSL (sRGB). */
function hsl(h: number, s: number, l: number): [number, number, number] {
  const c = new Color().setHSL(((h % 1) + 1) % 1, clamp(s), clamp(l));
  return [c.r, c.g, c.b];
}

/** The picture at a reduced size, as 8-bit sRGB; the encoder scales it up smoothly. */
export function paint(job: WallpaperJob, w: number, h: number): Buffer {
  const base = new Color().setStyle(job.hex, "srgb");
  const hslBase = { h: 0, s: 0, l: 0 };
  base.getHSL(hslBase);
  const rnd = random(`${job.hex}:${job.width}x${job.height}`);
  // Near-grey bodies get a faint cool or warm cast instead of a hue of their own.
  const grey = hslBase.s < 0.12;
  const hue = grey ? (hslBase.l > 0.5 ? 0.58 : 0.62) : hslBase.h;
  const sat = grey ? 0.12 : clamp(hslBase.s * 0.9 + 0.2, 0.3, 0.85);
  const dark = hsl(hue + 0.02, sat, clamp(hslBase.l * 0.35, 0.04, 0.22));
  const mid = hsl(hue - 0.03, sat, clamp(0.25 + hslBase.l * 0.35, 0.3, 0.55));
  const light = hsl(hue + 0.06, clamp(sat * 0.9), clamp(0.55 + hslBase.l * 0.3, 0.6, 0.85));
  const accent = hsl(hue - 0.08, clamp(sat + 0.1), 0.45);

  const blobs = Array.from({ length: 4 }, (_, i) => ({
    x: rnd(),
    y: rnd() * 0.9,
    r: 0.25 + rnd() * 0.35,
    color: [light, accent, mid, light][i],
    strength: 0.55 + rnd() * 0.35,
  }));
  const angle = rnd() * Math.PI * 2;
  const aspect = w / h;
  const out = Buffer.alloc(w * h * 3);
  const c = new Color();
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const u = x / (w - 1);
      const v = y / (h - 1);
      // Diagonal base from dark (bottom) to mid (top), with a gentle wave.
      const t = clamp(1 - v + 0.08 * Math.sin((u * Math.cos(angle) + v * Math.sin(angle)) * 6.0));
      let r = dark[0] + (mid[0] - dark[0]) * t;
      let g = dark[1] + (mid[1] - dark[1]) * t;
      let b = dark[2] + (mid[2] - dark[2]) * t;
      for (const blob of blobs) {
        const dx = (u - blob.x) * Math.max(aspect, 1);
        const dy = (v - blob.y) * Math.max(1 / aspect, 1);
        const k = blob.strength * Math.exp(-(dx * dx + dy * dy) / (blob.r * blob.r));
        r += (blob.color[0] - r) * k;
        g += (blob.color[1] - g) * k;
        b += (blob.color[2] - b) * k;
      }
      c.setRGB(r, g, b).convertLinearToSRGB();
      const o = (y * w + x) * 3;
      out[o] = Math.round(clamp(c.r) * 255);
      out[o + 1] = Math.round(clamp(c.g) * 255);
      out[o + 2] = Math.round(clamp(c.b) * 255);
    }
  }
  return out;
}

async function renderOne(job: WallpaperJob, folder: string): Promise<void> {
  const scale = 12;
  const w = Math.max(16, Math.round(job.width / scale));
  const h = Math.max(16, Math.round(job.height / scale));
  const webp = await sharp(paint(job, w, h), { raw: { width: w, height: h, channels: 3 } })
    .resize(job.width, job.height, { kernel: "linear", fit: "fill" })
    .webp({ quality: 80, effort: 0 })
    .toBuffer();
  const path = join(folder, job.name);
  writeFileSync(`${path}.tmp-${process.pid}`, webp);
  renameSync(`${path}.tmp-${process.pid}`, path);
}

/** Renders the jobs a few at a time (sharp encodes on its own thread pool). */
export async function renderWallpapers(
  jobs: WallpaperJob[],
  folder: string,
  parallel = 4,
): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) await renderOne(jobs[next++], folder);
  };
  await Promise.all(Array.from({ length: Math.min(parallel, jobs.length) }, worker));
}
