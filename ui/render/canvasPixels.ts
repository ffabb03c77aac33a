/** Plain 2D canvases: a surface of a size, and pixels read back through one. */

export type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;

export const NO_2D_CONTEXT = "contexto 2D indisponível";

/** An offscreen canvas where the page has them, else a detached canvas element. */
export function makeCanvas(width: number, height: number): AnyCanvas {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

/** Reads a canvas's pixels as straight RGBA rows, top to bottom, with no padding. */
export interface RgbaReader {
  read(source: CanvasImageSource): Uint8Array;
}

export function createRgbaReader(width: number, height: number): RgbaReader {
  const surface = makeCanvas(width, height);
  const ctx = surface.getContext("2d", { willReadFrequently: true }) as
    CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (!ctx) throw new Error(NO_2D_CONTEXT);
  return {
    read(source) {
      ctx.clearRect(0, 0, width, height);
      ctx.drawImage(source, 0, 0, width, height);
      const data = ctx.getImageData(0, 0, width, height).data;
      return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    },
  };
}
