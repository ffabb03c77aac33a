import { throwIfCancelled } from "./errors";
import type { FrameQueue } from "./frameQueue";
import { waitStage } from "../render/stageTimes";
import type { FrameRenderer } from "./types";

/**
 * The loop of every streaming writer: for each frame time in order, prepare and render the
 * frame, then queue what `read` starts for it; the queue's back-pressure paces the loop, and
 * the read finishes while the next frame renders. Cancellation is looked at before each
 * frame. On a failure or a cancel the loop waits until nothing is being written before it
 * rethrows, so nothing reaches an encoder after the caller aborts it.
 */
export async function renderIntoQueue<T>(
  renderer: Pick<FrameRenderer, "prepareAt" | "renderAt">,
  times: readonly number[],
  queue: FrameQueue<Promise<T>>,
  read: () => Promise<T>,
  signal?: AbortSignal,
): Promise<void> {
  try {
    for (const t of times) {
      throwIfCancelled(signal);
      await waitStage("prepare", renderer.prepareAt(t));
      renderer.renderAt(t);
      const item = read();
      // A read dropped after a failure is never awaited.
      item.catch(() => {});
      await waitStage("queueWait", queue.push(item));
    }
    await queue.drain();
  } catch (error) {
    await queue.settle();
    throw error;
  }
}
