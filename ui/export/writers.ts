/** The writers behind one entry point (a movie may stream to a destination). */
import { encodeMovie, type MovieDestination } from "./movie";
import { encodePngSequence } from "./pngSequence";
import type { ExportResult, FrameRenderer, WriterOptions } from "./types";

export function encodeFrames(
  renderer: FrameRenderer,
  options: WriterOptions,
  base: string,
  destination?: MovieDestination,
): Promise<ExportResult> {
  return options.format === "png-sequence"
    ? encodePngSequence(renderer, options, base)
    : encodeMovie(renderer, options, base, destination);
}
