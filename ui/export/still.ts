/** One still of the project: PNG with alpha, or JPEG over black. */
import { canvasToBlob, flattenOnBlack } from "./canvas";
import type { ImageFormat } from "./formats";
import type { ExportResult, FrameRenderer } from "./types";

export const IMAGE_FAILED = "Falha ao gerar a imagem";
export const JPEG_QUALITY = 0.92;

export async function exportStill(
  renderer: FrameRenderer,
  time: number,
  base: string,
  format: ImageFormat = "png",
): Promise<ExportResult> {
  await renderer.prepareAt(time);
  renderer.renderAt(time);
  const blob =
    format === "jpeg"
      ? await canvasToBlob(flattenOnBlack(renderer.canvas), "image/jpeg", JPEG_QUALITY)
      : await canvasToBlob(renderer.canvas, "image/png");
  if (!blob) throw new Error(IMAGE_FAILED);
  const mimeType = format === "jpeg" ? "image/jpeg" : "image/png";
  return { blob, filename: `${base}.${format === "jpeg" ? "jpg" : "png"}`, mimeType };
}
