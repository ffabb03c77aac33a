/**
 * Rules for pictures put on screens: what a picked file must be, and how a crop is stored.
 */

/** Larger pictures would take hundreds of megabytes to decode; no screen needs them. */
export const MAX_IMAGE_PIXELS = 50_000_000;
export const MAX_IMAGE_SIDE = 16_384;

export const NOT_AN_IMAGE = "Este arquivo não é uma imagem.";
export const IMAGE_UNREADABLE = "Não foi possível abrir a imagem.";
export const IMAGE_TOO_LARGE =
  "Imagem grande demais ({largura}×{altura}px). Use uma de até 50 megapixels.";

/** A picked file's type says it is a picture (an empty type is left to the decoder). */
export function looksLikeImage(type: string): boolean {
  return type === "" || type.startsWith("image/");
}

export function imageTooLarge(width: number, height: number): boolean {
  return width * height > MAX_IMAGE_PIXELS || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE;
}

/** Side of the downscale the transparency test looks at. */
export const ALPHA_PROBE_SIZE = 96;
export const JPEG_QUALITY = 0.92;

export type CropEncoding = { type: "image/png" } | { type: "image/jpeg"; quality: number };

/** RGBA pixels with any alpha below 255 (or none to look at) keep their alpha as PNG. */
export function cropEncoding(rgba: ArrayLike<number> | null): CropEncoding {
  if (rgba === null) return { type: "image/png" };
  for (let i = 3; i < rgba.length; i += 4) {
    if (rgba[i] < 255) return { type: "image/png" };
  }
  return { type: "image/jpeg", quality: JPEG_QUALITY };
}
