/**
 * Hands values on at most once per display frame; a value pushed while one is waiting takes
 * its place, so the frame applies the latest.
 */
export interface FrameScheduler {
  request(callback: () => void): number;
  cancel(id: number): void;
}

export const displayFrames: FrameScheduler = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (id) => cancelAnimationFrame(id),
};

export interface FrameThrottle<T> {
  push(value: T): void;
  /** Applies a waiting value now (the end of a drag must not lose its last move). */
  flush(): void;
  /** Forgets a waiting value. */
  cancel(): void;
}

export function createFrameThrottle<T>(
  apply: (value: T) => void,
  scheduler: FrameScheduler = displayFrames,
): FrameThrottle<T> {
  let waiting: { value: T } | null = null;
  let frame: number | null = null;

  const run = () => {
    frame = null;
    const next = waiting;
    waiting = null;
    if (next) apply(next.value);
  };
  const cancelFrame = () => {
    if (frame !== null) scheduler.cancel(frame);
    frame = null;
  };

  return {
    push(value) {
      waiting = { value };
      frame ??= scheduler.request(run);
    },
    flush() {
      cancelFrame();
      run();
    },
    cancel() {
      cancelFrame();
      waiting = null;
    },
  };
}
