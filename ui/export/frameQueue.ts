/**
 * Frames in flight between the renderer and a writer. The export loop renders frame N + 1
 * while frame N is still on its way to the encoder. After `push` resolves, at most `depth`
 * frames are waiting or being written, so memory stays bounded. Frames are written one
 * at a time, in the order they were pushed.
 *
 * The first failed write is the outcome: every later `push` and `drain` rejects with it,
 * and frames still queued behind it are dropped unwritten.
 */
export class FrameQueue<T> {
  private pending: Promise<void>[] = [];
  private tail: Promise<void> = Promise.resolve();
  private failure: { error: unknown } | null = null;
  private next = 0;

  constructor(
    private readonly depth: number,
    private readonly write: (frame: T, index: number) => Promise<void>,
  ) {
    if (!Number.isInteger(depth) || depth < 1) throw new RangeError(`depth ${depth}`);
  }

  /** Queues a frame; resolves once there is room for the next one. */
  async push(frame: T): Promise<void> {
    this.throwIfFailed();
    const index = this.next++;
    const written = this.tail.then(() => (this.failure ? undefined : this.write(frame, index)));
    // Writes run one after another, so they settle in order: the oldest is always first.
    const settled = written.then(
      () => {
        this.pending.shift();
      },
      (error: unknown) => {
        this.pending.shift();
        this.failure ??= { error };
      },
    );
    this.tail = settled;
    this.pending.push(settled);
    while (this.pending.length > this.depth) {
      await this.pending[0];
      this.throwIfFailed();
    }
  }

  /** Waits until every queued frame is written; rejects with the first failure. */
  async drain(): Promise<void> {
    await this.tail;
    this.throwIfFailed();
  }

  /** Waits until nothing is being written, whatever the outcome (before an abort). */
  async settle(): Promise<void> {
    await this.tail;
  }

  /** Frames queued or being written. */
  get inFlight(): number {
    return this.pending.length;
  }

  private throwIfFailed() {
    if (this.failure) throw this.failure.error;
  }
}

/** Frames waiting or being written while the next one renders. */
export const FRAMES_IN_FLIGHT = 2;
