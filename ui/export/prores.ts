/**
 * ProRes 4444 through the desktop shell: every frame is read back as raw RGBA and streamed
 * to the shell's encoder, which paces the loop by acknowledging one frame at a time.
 */
import { exportShell, type ExportShell } from "./bridge";
import { createRgbaReader } from "./canvas";
import { abortError, EXPORT_CANCELLED } from "./errors";
import { progressAfter, type ExportProgress, type FrameRenderer } from "./types";

export interface ProResOptions {
  fps: number;
  times: number[];
  path: string;
  onProgress?: (progress: ExportProgress) => void;
  signal?: AbortSignal;
}

export async function exportProRes(
  renderer: FrameRenderer,
  options: ProResOptions,
  shell: ExportShell = exportShell(),
): Promise<unknown> {
  const { width, height } = renderer;
  const reader = createRgbaReader(width, height);
  await shell.invoke("prores_begin", { width, height, fps: options.fps, path: options.path });
  try {
    const total = options.times.length;
    for (let i = 0; i < total; i++) {
      if (options.signal?.aborted) throw abortError(EXPORT_CANCELLED);
      const t = options.times[i];
      await renderer.prepareAt(t);
      renderer.renderAt(t);
      await shell.invokeBinary("prores_frame", reader.read(renderer.canvas));
      options.onProgress?.(progressAfter(i, total));
    }
    return await shell.invoke("prores_finish");
  } catch (error) {
    // The shell stops the encoder, which removes its own half-written temporary file; the
    // destination was never touched, so a movie the user already had there stays. The abort's
    // own failure must not hide the first one.
    await shell.invoke("prores_abort").catch(() => {});
    throw error;
  }
}
