/**
 * Pictures for screens in the browser: a picked file opened as an image (refusing what is not
 * one, what cannot be decoded and what is too large), and the crop drawn at the screen's exact
 * pixel size and encoded.
 */
import type { Size2 } from "../../model/catalog";
import {
  ALPHA_PROBE_SIZE,
  cropEncoding,
  IMAGE_TOO_LARGE,
  IMAGE_UNREADABLE,
  imageTooLarge,
  looksLikeImage,
  NOT_AN_IMAGE,
  sourceRect,
  type Pan,
} from "../../model/screenMedia";
import type { ImageMedia } from "../../model/project";

/** A failure to show the user: a pt-BR text and its parameters, translated where shown. */
export class PictureError extends Error {
  constructor(
    readonly text: string,
    readonly params: Record<string, string | number> = {},
  ) {
    super(text);
  }
}

export interface OpenedPicture {
  image: HTMLImageElement;
  width: number;
  height: number;
  /** Frees the file's object URL. */
  release(): void;
}

function load(image: HTMLImageElement, url: string): Promise<void> {
  return new Promise((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new PictureError(IMAGE_UNREADABLE));
    image.src = url;
  });
}

export async function openPicture(file: File): Promise<OpenedPicture> {
  if (!looksLikeImage(file.type)) throw new PictureError(NOT_AN_IMAGE);
  const url = URL.createObjectURL(file);
  const release = () => URL.revokeObjectURL(url);
  const image = new Image();
  try {
    await load(image, url);
    const width = image.naturalWidth;
    const height = image.naturalHeight;
    if (!(width > 0 && height > 0)) throw new PictureError(IMAGE_UNREADABLE);
    // The size is known from the header: refuse a huge picture before decoding its pixels.
    if (imageTooLarge(width, height)) {
      throw new PictureError(IMAGE_TOO_LARGE, { largura: width, altura: height });
    }
    try {
      await image.decode();
    } catch {
      throw new PictureError(IMAGE_UNREADABLE);
    }
    return { image, width, height, release };
  } catch (error) {
    image.removeAttribute("src");
    release();
    throw error;
  }
}

/** The picture's pixels at 96 × 96, or null when no 2D context is to be had. */
function alphaProbe(image: CanvasImageSource): Uint8ClampedArray | null {
  const canvas = document.createElement("canvas");
  canvas.width = ALPHA_PROBE_SIZE;
  canvas.height = ALPHA_PROBE_SIZE;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) return null;
  ctx.drawImage(image, 0, 0, ALPHA_PROBE_SIZE, ALPHA_PROBE_SIZE);
  return ctx.getImageData(0, 0, ALPHA_PROBE_SIZE, ALPHA_PROBE_SIZE).data;
}

/**
 * The viewport's part of the picture drawn over a canvas of the output size: PNG when the
 * picture has any transparency, else JPEG.
 */
export function renderCrop(
  picture: OpenedPicture,
  view: Size2,
  zoom: number,
  pan: Pan,
  output: Size2,
): ImageMedia {
  const canvas = document.createElement("canvas");
  canvas.width = output.width;
  canvas.height = output.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new PictureError(IMAGE_UNREADABLE);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  const size = { width: picture.width, height: picture.height };
  const src = sourceRect(view, size, zoom, pan);
  ctx.drawImage(
    picture.image,
    src.left,
    src.top,
    src.width,
    src.height,
    0,
    0,
    output.width,
    output.height,
  );
  const encoding = cropEncoding(alphaProbe(picture.image));
  const data =
    encoding.type === "image/png"
      ? canvas.toDataURL("image/png")
      : canvas.toDataURL("image/jpeg", encoding.quality);
  canvas.width = 0;
  canvas.height = 0;
  return { type: "image", src: data, width: output.width, height: output.height };
}
