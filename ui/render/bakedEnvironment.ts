import { unzlibSync, zlibSync } from "fflate";

/**
 * The studio's pre-filtered environment as a file: drawn once when the interface is built and
 * shipped with it, because pre-filtering takes seconds on a software rasterizer at every start.
 *
 * Layout: "PENV", a version byte, three zero bytes, width and height (u32, little-endian), then
 * the texture's half-float RGBA texels, zlib-compressed.
 */
export type BakedEnvironment = { width: number; height: number; texels: Uint16Array };

export const BAKED_ENVIRONMENT_PATH = "/environment/studio.bin";

const MAGIC = [0x50, 0x45, 0x4e, 0x56]; // "PENV"
const VERSION = 1;
const HEADER = 16;
// Four times a 1024-texel cube's layout; the studio's is 768 × 1024.
const MAX_TEXELS = 3072 * 4096;

export function encodeBakedEnvironment(env: BakedEnvironment): Uint8Array {
  if (env.texels.length !== env.width * env.height * 4)
    throw new Error("texels do not match the size");
  const body = zlibSync(
    new Uint8Array(env.texels.buffer, env.texels.byteOffset, env.texels.byteLength),
    { level: 9 },
  );
  const out = new Uint8Array(HEADER + body.length);
  out.set(MAGIC, 0);
  out[4] = VERSION;
  const view = new DataView(out.buffer);
  view.setUint32(8, env.width, true);
  view.setUint32(12, env.height, true);
  out.set(body, HEADER);
  return out;
}

/** The environment in `bytes`, or why they are not one. */
export function decodeBakedEnvironment(bytes: Uint8Array): BakedEnvironment | string {
  if (bytes.length < HEADER || MAGIC.some((b, i) => bytes[i] !== b))
    return "não é um ambiente pré-filtrado";
  if (bytes[4] !== VERSION) return `versão ${bytes[4]} desconhecida`;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = view.getUint32(8, true);
  const height = view.getUint32(12, true);
  if (width === 0 || height === 0 || width * height > MAX_TEXELS)
    return `tamanho ${width} × ${height} fora dos limites`;
  const texels = new Uint16Array(width * height * 4);
  const out = new Uint8Array(texels.buffer);
  try {
    // Decompressing into a buffer of the declared size bounds the output.
    const got = unzlibSync(bytes.subarray(HEADER), { out });
    if (got.length !== out.length || got.buffer !== out.buffer) return "dados truncados";
  } catch (error) {
    return `dados danificados (${error instanceof Error ? error.message : String(error)})`;
  }
  return { width, height, texels };
}
