/** A ZIP of PNG frames: stored entries (no compression), each with its CRC-32. */
import { zip, type Zippable } from "fflate";
import { startPngEncoder } from "./pngWorkers";
import { throwIfCancelled } from "./errors";
import { renderIntoQueue } from "./frameLoop";
import { FrameQueue, FRAMES_IN_FLIGHT } from "./frameQueue";
import { resetStageTimes, timeStage, waitStage } from "../render/stageTimes";
import { progressAfter, type ExportResult, type FrameRenderer, type WriterOptions } from "./types";

/** base_000.png …: the index padded to as many digits as the frame COUNT has. */
export function pngEntryName(base: string, index: number, count: number): string {
  return `${base}_${String(index).padStart(String(count).length, "0")}.png`;
}

export function frameFailed(index: number) {
  return new Error(`Falha ao gerar o quadro ${index}`);
}

/** Frames in flight for `workers` PNG workers: enough to keep every worker encoding. */
export function pngFramesInFlight(workers: number): number {
  return Math.max(FRAMES_IN_FLIGHT, workers + 1);
}

export async function encodePngSequence(
  renderer: FrameRenderer,
  options: Pick<WriterOptions, "times" | "onProgress" | "signal">,
  base: string,
): Promise<ExportResult> {
  const entries: Zippable = {};
  const total = options.times.length;
  // Encoded on workers while the next frames render; a buffer comes back to the renderer
  // once its picture is copied.
  const png = await startPngEncoder(renderer.width, renderer.height, (pixels) =>
    renderer.release?.(pixels),
  );
  const depth = pngFramesInFlight(png.workers);
  // A frame is read back and encoded while the next one renders.
  const queue = new FrameQueue<Promise<Blob | null>>(depth, async (encoding, i) => {
    const file = await waitStage("handover", encoding);
    throwIfCancelled(options.signal);
    if (!file) throw frameFailed(i);
    entries[pngEntryName(base, i, total)] = new Uint8Array(await file.arrayBuffer());
    options.onProgress?.(progressAfter(i, total));
  });
  resetStageTimes();
  try {
    await renderIntoQueue(
      renderer,
      options.times,
      queue,
      () => renderer.readPixels().then((pixels) => timeStage("encode", () => png.encode(pixels))),
      options.signal,
    );
  } finally {
    png.close();
  }
  const bytes = await packZip(entries);
  return {
    blob: new Blob([bytes as BlobPart], { type: "application/zip" }),
    filename: `${base}.zip`,
    mimeType: "application/zip",
  };
}

/** Entries at the root, in insertion order, stored (level 0). */
export function packZip(entries: Zippable): Promise<Uint8Array> {
  return new Promise((resolve, reject) =>
    zip(entries, { level: 0 }, (error, data) => (error ? reject(error) : resolve(data))),
  );
}
