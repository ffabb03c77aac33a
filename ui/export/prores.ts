/**
 * ProRes 4444 through the desktop shell: every frame is read back as raw RGBA and streamed
 * to the shell's encoder. Frame N + 1 renders while frame N is read back and on its way: a
 * bounded queue sits between the renderer and the encoder's input, whose back-pressure
 * paces the loop.
 * The bytes go straight into the encoder's input when the shell's frame path is there,
 * else through the "prores_frame" command.
 */
import { exportShell, type ExportShell } from "./bridge";
import { abortError, EXPORT_CANCELLED } from "./errors";
import { renderIntoQueue } from "./frameLoop";
import { FrameQueue, FRAMES_IN_FLIGHT } from "./frameQueue";
import { DirectWriteError, type DirectFrames } from "./framePath";
import { addStageTime, resetStageTimes, waitStage } from "../render/stageTimes";
import { progressAfter, type ExportProgress, type FrameRenderer } from "./types";

export interface ProResOptions {
  fps: number;
  times: number[];
  path: string;
  onProgress?: (progress: ExportProgress) => void;
  signal?: AbortSignal;
  /** Frames through the command bridge even when the direct path is there (for comparisons). */
  commandPathOnly?: boolean;
}

/** Which way the frames of the last ProRes export went ("direct" or "ipc"). */
export let lastFramePath: "direct" | "ipc" = "ipc";

export async function exportProRes(
  renderer: FrameRenderer,
  options: ProResOptions,
  shell: ExportShell = exportShell(),
): Promise<unknown> {
  const { width, height } = renderer;
  resetStageTimes();
  await shell.invoke("prores_begin", { width, height, fps: options.fps, path: options.path });
  let direct: DirectFrames | null = null;
  const total = options.times.length;
  try {
    direct = options.commandPathOnly ? null : ((await shell.openDirectFrames?.()) ?? null);
    lastFramePath = direct ? "direct" : "ipc";
    const send = direct;
    const queue = new FrameQueue<Promise<Uint8Array>>(FRAMES_IN_FLIGHT, async (pixels, i) => {
      const frame = await waitStage("readWait", pixels);
      // Frames still queued when the run is cancelled are dropped, not written.
      if (options.signal?.aborted) throw abortError(EXPORT_CANCELLED);
      const start = performance.now();
      if (send) await sendDirect(shell, send, frame);
      else await shell.invokeBinary("prores_frame", frame);
      renderer.release?.(frame);
      addStageTime("handover", performance.now() - start);
      options.onProgress?.(progressAfter(i, total));
    });
    // A read's buffer is reused only once its frame has been written, so a queued frame is
    // never overwritten. No write may reach the encoder after the abort below.
    await renderIntoQueue(
      renderer,
      options.times,
      queue,
      () => renderer.readPixels(),
      options.signal,
    );
    if (send) await send.close();
    return await waitStage("finish", shell.invoke("prores_finish", send ? { frames: total } : {}));
  } catch (error) {
    // The shell stops the encoder, which removes its own half-written temporary file; the
    // destination was never touched, so a movie the user already had there stays. The abort's
    // own failure must not hide the first one.
    if (direct) await direct.close().catch(() => {});
    await shell.invoke("prores_abort").catch(() => {});
    throw error;
  }
}

/** A refused direct write becomes the encoder's own message, as the command path gives it. */
async function sendDirect(shell: ExportShell, direct: DirectFrames, frame: Uint8Array) {
  try {
    await direct.write(frame);
  } catch (error) {
    if (!(error instanceof DirectWriteError)) throw error;
    await shell.invoke("prores_frame_failed", { reason: error.message });
    throw error;
  }
}
