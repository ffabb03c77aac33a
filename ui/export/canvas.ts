/** Canvas helpers the writers share: image encoding and the surfaces encoders read. */

import { makeCanvas, NO_2D_CONTEXT, type AnyCanvas } from "../render/canvasPixels";

/** Encodes straight RGBA rows (as `RgbaReader` and `readPixels` give them) as PNG files. */
export interface PngEncoder {
  /** Takes the pixels at once; resolves with the file, or null when the encoder gave nothing. */
  encode(rgba: Uint8Array): Promise<Blob | null>;
}

export function createPngEncoder(width: number, height: number): PngEncoder {
  const surface = makeCanvas(width, height);
  const ctx = surface.getContext("2d") as
    CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (!ctx) throw new Error(NO_2D_CONTEXT);
  return {
    encode(rgba) {
      const data = new Uint8ClampedArray(
        rgba.buffer as ArrayBuffer,
        rgba.byteOffset,
        rgba.byteLength,
      );
      ctx.putImageData(new ImageData(data, width, height), 0, 0);
      // The picture is copied when the encoding starts, so the surface is free again.
      return canvasToBlob(surface, "image/png");
    },
  };
}

/**
 * The surface a media encoder should read a frame from. A WebGL canvas (the renderer's own
 * surface when nothing is composited behind it) is copied into a 2D canvas first: WebKitGTK
 * builds a video frame from a WebGL canvas with its rows bottom to top, so the movie came out
 * upside down. A 2D canvas is handed over as it is.
 */
export interface EncoderSurface {
  readonly canvas: AnyCanvas;
  /** Brings the surface up to date with the source; call after every render. */
  update(): void;
}

export function encoderSurface(source: AnyCanvas): EncoderSurface {
  if (source.getContext("2d")) return { canvas: source, update() {} };
  const canvas = makeCanvas(source.width, source.height);
  const ctx = canvas.getContext("2d") as
    CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (!ctx) throw new Error(NO_2D_CONTEXT);
  return {
    canvas,
    update() {
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.drawImage(source, 0, 0);
    },
  };
}

/** Encodes a canvas as an image; null when the canvas produced nothing. */
export async function canvasToBlob(
  canvas: AnyCanvas,
  type: "image/png" | "image/jpeg",
  quality?: number,
): Promise<Blob | null> {
  try {
    if ("convertToBlob" in canvas) {
      const blob = await canvas.convertToBlob({ type, quality });
      return blob.size > 0 ? blob : null;
    }
    return await new Promise<Blob | null>((resolve) =>
      canvas.toBlob((blob) => resolve(blob && blob.size > 0 ? blob : null), type, quality),
    );
  } catch {
    return null;
  }
}

/** JPEG keeps no alpha: a transparent frame is laid over black first, not over white. */
export function flattenOnBlack(canvas: AnyCanvas): AnyCanvas {
  const flat = makeCanvas(canvas.width, canvas.height);
  const ctx = flat.getContext("2d") as CanvasRenderingContext2D | null;
  if (!ctx) return canvas;
  ctx.fillStyle = "#000";
  ctx.fillRect(0, 0, flat.width, flat.height);
  ctx.drawImage(canvas, 0, 0);
  return flat;
}

export async function canvasToDataUrl(canvas: AnyCanvas): Promise<string | null> {
  if ("toDataURL" in canvas) {
    const url = canvas.toDataURL("image/png");
    return url.startsWith("data:image/png") ? url : null;
  }
  const blob = await canvasToBlob(canvas, "image/png");
  if (!blob) return null;
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return `data:image/png;base64,${btoa(binary)}`;
}
