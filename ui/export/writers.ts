/** The in-memory writers behind one entry point. */
import { encodeMovie } from "./movie";
import { encodePngSequence } from "./pngSequence";
import type { ExportResult, FrameRenderer, WriterOptions } from "./types";

export function encodeFrames(
  renderer: FrameRenderer,
  options: WriterOptions,
  base: string,
): Promise<ExportResult> {
  return options.format === "png-sequence"
    ? encodePngSequence(renderer, options, base)
    : encodeMovie(renderer, options, base);
}
