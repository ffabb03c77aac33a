import {
  Color,
  type Material,
  Mesh,
  MeshStandardMaterial,
  SkinnedMesh,
  SRGBColorSpace,
  Texture,
  Vector3,
  Matrix3,
  type BufferGeometry,
} from "three";

/** Why a material takes the device colour. */
export type TintReason = "nome" | "textura" | "saturacao";

export interface NeutralTexture {
  texture: Texture;
  /** Mean colour of the texture as loaded (sRGB components 0…1 in a Color). */
  mean: Color;
  /** Brightness scale (≥ 1) that keeps the neutral pixels within 8 bits. */
  escala: number;
}

export interface ColorwayEntry {
  base: Color;
  area: number;
  via: TintReason;
  neutra?: NeutralTexture;
}

export type Colorway = Map<MeshStandardMaterial, ColorwayEntry>;

interface Hsl {
  h: number;
  s: number;
  l: number;
}

const HUE_WINDOW = 0.08;
const SATURATED = 0.12;
const GREY = 0.02;

function hslOf(c: Color): Hsl {
  const out = { h: 0, s: 0, l: 0 };
  // Color keeps linear components; hue, saturation and lightness are of the sRGB form.
  c.getHSL(out, SRGBColorSpace);
  return out;
}

export function hueDistance(a: number, b: number): number {
  const d = Math.abs(a - b) % 1;
  return Math.min(d, 1 - d);
}

function isStandard(m: Material): m is MeshStandardMaterial {
  return (m as MeshStandardMaterial).isMeshStandardMaterial === true;
}

/** True when `name` holds `token` as a whole "_"-separated token, in any case. */
export function hasToken(name: string, token: string): boolean {
  return new RegExp(`(^|_)${token}($|_)`, "i").test(name);
}

/** Once per material of a new instance. */
export function prepareMaterial(m: Material): void {
  if (!isStandard(m)) return;
  if (m.transparent) {
    m.polygonOffset = true;
    m.polygonOffsetFactor = -1;
    m.polygonOffsetUnits = -1;
  }
  const name = m.name.toLowerCase();
  if (name.includes("clayable") && !name.includes("clayablenocolor")) {
    m.roughnessMap = null;
    m.metalnessMap = null;
    m.roughness = 0.6;
    m.metalness = 1;
    m.needsUpdate = true;
  }
}

export interface PixelNeutralisation {
  /** Mean R, G, B as 0…1 sRGB values. */
  mean: [number, number, number];
  escala: number;
  /** The detail with the colour divided out (a new array; alpha unchanged). */
  pixels: Uint8ClampedArray;
}

/**
 * Divides the mean colour out of RGBA pixels so that a material colour can
 * bring it back (tinted). Grey or empty pictures give no result.
 */
export function neutralizePixels(data: Uint8ClampedArray | Uint8Array): PixelNeutralisation | null {
  let r = 0;
  let g = 0;
  let b = 0;
  let n = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] < 128) continue;
    r += data[i];
    g += data[i + 1];
    b += data[i + 2];
    n++;
  }
  if (n === 0) return null;
  const mr = r / n;
  const mg = g / n;
  const mb = b / n;
  const mean = new Color().setRGB(mr / 255, mg / 255, mb / 255, SRGBColorSpace);
  if (hslOf(mean).s < SATURATED) return null;
  // A zero mean channel cannot be divided out; count it as one level.
  const dr = Math.max(mr, 1);
  const dg = Math.max(mg, 1);
  const db = Math.max(mb, 1);
  let escala = 1;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] < 128) continue;
    escala = Math.max(escala, data[i] / dr, data[i + 1] / dg, data[i + 2] / db);
  }
  const pixels = new Uint8ClampedArray(data.length);
  for (let i = 0; i < data.length; i += 4) {
    pixels[i] = Math.round((data[i] / dr / escala) * 255);
    pixels[i + 1] = Math.round((data[i + 1] / dg / escala) * 255);
    pixels[i + 2] = Math.round((data[i + 2] / db / escala) * 255);
    pixels[i + 3] = data[i + 3];
  }
  return { mean: [mr / 255, mg / 255, mb / 255], escala, pixels };
}

/** Reads a texture's pixels; replaced in tests that have no 2D canvas. */
export type PixelReader = (
  texture: Texture,
) => { data: Uint8ClampedArray; width: number; height: number } | null;

export type PixelWriter = (
  texture: Texture,
  pixels: Uint8ClampedArray,
  width: number,
  height: number,
) => Texture;

function canvasFor(width: number, height: number): HTMLCanvasElement | OffscreenCanvas | null {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height);
  if (typeof document !== "undefined") {
    const c = document.createElement("canvas");
    c.width = width;
    c.height = height;
    return c;
  }
  return null;
}

const readPixelsWithCanvas: PixelReader = (texture) => {
  const image = texture.image as { width?: number; height?: number } | null | undefined;
  const width = image?.width ?? 0;
  const height = image?.height ?? 0;
  if (!image || width <= 0 || height <= 0) return null;
  const canvas = canvasFor(width, height);
  const ctx = canvas?.getContext("2d", { willReadFrequently: true }) as
    CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (!ctx) return null;
  try {
    ctx.drawImage(image as CanvasImageSource, 0, 0);
    return { data: ctx.getImageData(0, 0, width, height).data, width, height };
  } catch {
    return null;
  }
};

const writePixelsWithCanvas: PixelWriter = (texture, pixels, width, height) => {
  const canvas = canvasFor(width, height)!;
  const ctx = canvas.getContext("2d") as
    CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
  ctx.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
  const copy = texture.clone();
  copy.image = canvas;
  copy.needsUpdate = true;
  return copy;
};

const neutralCache = new WeakMap<Texture, NeutralTexture | null>();

export function neutralizeTexture(
  texture: Texture,
  read: PixelReader = readPixelsWithCanvas,
  write: PixelWriter = writePixelsWithCanvas,
): NeutralTexture | null {
  if (neutralCache.has(texture)) return neutralCache.get(texture) ?? null;
  let result: NeutralTexture | null = null;
  const px = read(texture);
  const n = px ? neutralizePixels(px.data) : null;
  if (px && n) {
    result = {
      texture: write(texture, n.pixels, px.width, px.height),
      mean: new Color().setRGB(n.mean[0], n.mean[1], n.mean[2], SRGBColorSpace),
      escala: n.escala,
    };
  }
  neutralCache.set(texture, result);
  return result;
}

/** Adds a material to the colorway when it can take the device colour. */
export function offerToColorway(
  colorway: Colorway,
  material: Material,
  area: number,
  neutralize: (t: Texture) => NeutralTexture | null = (t) => neutralizeTexture(t),
): void {
  if (!isStandard(material) || !material.color) return;
  if (hasToken(material.name, "clayablenocolor")) return;
  const existing = colorway.get(material);
  if (existing) {
    existing.area += area;
    return;
  }
  const named = hasToken(material.name, "colorable");
  if (material.map) {
    const neutra = neutralize(material.map);
    if (neutra) {
      colorway.set(material, {
        base: neutra.mean.clone(),
        area,
        via: named ? "nome" : "textura",
        neutra,
      });
    } else if (named) {
      colorway.set(material, { base: material.color.clone(), area, via: "nome" });
    }
    return;
  }
  if (named || hslOf(material.color).s >= SATURATED) {
    colorway.set(material, {
      base: material.color.clone(),
      area,
      via: named ? "nome" : "saturacao",
    });
  }
}

/** The colour that stands for the body, or null when nothing is tintable. */
export function referenceColor(colorway: Colorway): Color | null {
  const entries = [...colorway.values()];
  if (entries.length === 0) return null;
  const named = entries.filter((e) => e.via === "nome");
  if (named.length > 0) {
    let best = named[0];
    for (const e of named) if (e.area > best.area) best = e;
    return best.base.clone();
  }
  const hues = entries.map((e) => hslOf(e.base).h);
  let bestGroup: ColorwayEntry[] = [];
  let bestArea = -Infinity;
  entries.forEach((_, i) => {
    const group = entries.filter((__, j) => hueDistance(hues[i], hues[j]) <= HUE_WINDOW);
    const area = group.reduce((s, e) => s + e.area, 0);
    if (area > bestArea) {
      bestArea = area;
      bestGroup = group;
    }
  });
  let best = bestGroup[0];
  for (const e of bestGroup) if (e.area > best.area) best = e;
  return best.base.clone();
}

/** Drops the parts that do not belong to the body and installs neutral textures. */
export function pruneColorway(colorway: Colorway): void {
  const reference = referenceColor(colorway);
  if (!reference) return;
  const ref = hslOf(reference);
  for (const [material, entry] of [...colorway]) {
    const keep =
      entry.via === "nome" ||
      (ref.s >= GREY && hueDistance(hslOf(entry.base).h, ref.h) <= HUE_WINDOW);
    if (!keep) colorway.delete(material);
  }
  for (const [material, entry] of colorway) {
    if (!entry.neutra) continue;
    material.map = entry.neutra.texture;
    material.color.copy(entry.neutra.mean).multiplyScalar(entry.neutra.escala);
    material.needsUpdate = true;
  }
}

/**
 * Every tintable part takes the device colour's hue while keeping its shading
 * relative to the body's reference part.
 */
export function applyDeviceColor(colorway: Colorway, reference: Color, hex: string): void {
  const target = hslOf(new Color(hex));
  const ref = hslOf(reference);
  const lightRatio = ref.l > 0 ? target.l / ref.l : 1;
  const satRatio = ref.s > 0 ? target.s / ref.s : 0;
  const refGrey = ref.s < GREY;
  const refBlack = ref.l < GREY;
  const clamp01 = (v: number) => Math.min(1, Math.max(0, v));
  for (const [material, entry] of colorway) {
    const b = hslOf(entry.base);
    material.color.setHSL(
      target.h,
      refGrey ? target.s : clamp01(b.s * satRatio),
      refBlack ? target.l : clamp01(b.l * lightRatio),
      SRGBColorSpace,
    );
    if (entry.neutra) material.color.multiplyScalar(entry.neutra.escala);
  }
}

export function undoTint(colorway: Colorway): void {
  for (const [material, entry] of colorway) material.color.copy(entry.base);
}

function worldVertices(mesh: Mesh): { positions: Vector3[]; normals: Vector3[] } | null {
  const geometry = mesh.geometry as BufferGeometry;
  const pos = geometry.getAttribute("position");
  const nor = geometry.getAttribute("normal");
  if (!pos) return null;
  mesh.updateWorldMatrix(true, false);
  const positions: Vector3[] = [];
  for (let i = 0; i < pos.count; i++)
    positions.push(new Vector3().fromBufferAttribute(pos, i).applyMatrix4(mesh.matrixWorld));
  const normals: Vector3[] = [];
  if (nor) {
    const nm = new Matrix3().getNormalMatrix(mesh.matrixWorld);
    for (let i = 0; i < nor.count; i++)
      normals.push(new Vector3().fromBufferAttribute(nor, i).applyMatrix3(nm).normalize());
  }
  return { positions, normals };
}

/**
 * Parts lying flush on the screen (notch cut-outs, camera islands, printed
 * glass): they must win the depth test against the screen media.
 */
export function findScreenOverlays(screen: Mesh, candidates: readonly Mesh[]): Set<Mesh> {
  const overlays = new Set<Mesh>();
  if ((screen as SkinnedMesh).isSkinnedMesh) return overlays;
  const s = worldVertices(screen);
  if (!s || s.normals.length === 0 || s.positions.length === 0) return overlays;
  const c = new Vector3();
  for (const p of s.positions) c.add(p);
  c.divideScalar(s.positions.length);
  const n = new Vector3();
  for (const v of s.normals) n.add(v);
  if (n.lengthSq() < 1e-12) return overlays;
  n.normalize();
  const a = Math.abs(n.x) < 0.9 ? new Vector3(1, 0, 0) : new Vector3(0, 1, 0);
  const u = a
    .clone()
    .sub(n.clone().multiplyScalar(a.dot(n)))
    .normalize();
  const v = new Vector3().crossVectors(n, u);
  let minU = Infinity;
  let maxU = -Infinity;
  let minV = Infinity;
  let maxV = -Infinity;
  const d = new Vector3();
  for (const p of s.positions) {
    d.subVectors(p, c);
    const pu = d.dot(u);
    const pv = d.dot(v);
    minU = Math.min(minU, pu);
    maxU = Math.max(maxU, pu);
    minV = Math.min(minV, pv);
    maxV = Math.max(maxV, pv);
  }
  const diag = Math.hypot(maxU - minU, maxV - minV);
  for (const mesh of candidates) {
    if (mesh === screen || (mesh as SkinnedMesh).isSkinnedMesh) continue;
    const m = worldVertices(mesh);
    if (!m) continue;
    const hs: number[] = [];
    for (const p of m.positions) {
      d.subVectors(p, c);
      const pu = d.dot(u);
      const pv = d.dot(v);
      if (pu < minU || pu > maxU || pv < minV || pv > maxV) continue;
      const h = d.dot(n);
      if (Math.abs(h) < 0.005 * diag) hs.push(h);
    }
    if (hs.length < 3) continue;
    hs.sort((x, y) => x - y);
    const median = hs[Math.floor(hs.length / 2)];
    if (median > 5e-6 * diag && median < 0.002 * diag) overlays.add(mesh);
  }
  return overlays;
}
