import { describe, expect, it } from "vitest";
import { FrameQueue } from "./frameQueue";

/** A writer whose writes finish only when the test says so. */
function gatedWriter() {
  const written: number[] = [];
  const started: number[] = [];
  const gates: Array<{ resolve: () => void; reject: (e: unknown) => void }> = [];
  const write = (frame: number) => {
    started.push(frame);
    return new Promise<void>((resolve, reject) => {
      gates.push({
        resolve: () => {
          written.push(frame);
          resolve();
        },
        reject,
      });
    });
  };
  return { write, written, started, gates };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("frames in flight", () => {
  it("writes in order, one at a time, and holds the producer back at the depth", async () => {
    const w = gatedWriter();
    const queue = new FrameQueue<number>(2, w.write);
    await queue.push(0);
    await queue.push(1);
    let thirdReturned = false;
    const third = queue.push(2).then(() => (thirdReturned = true));
    await tick();
    // Frame 0 is being written, 1 and 2 wait: the producer may not render a fourth yet.
    expect(w.started).toEqual([0]);
    expect(thirdReturned).toBe(false);
    w.gates[0].resolve();
    await third;
    expect(queue.inFlight).toBe(2);
    for (let i = 1; i < 3; i++) {
      await tick();
      w.gates[i].resolve();
    }
    await queue.drain();
    expect(w.written).toEqual([0, 1, 2]);
    expect(queue.inFlight).toBe(0);
  });

  it("gives the first failure to the next push and to drain, and drops the frames behind it", async () => {
    const w = gatedWriter();
    const queue = new FrameQueue<number>(2, w.write);
    await queue.push(0);
    await queue.push(1);
    w.gates[0].reject(new Error("disco cheio"));
    await expect(queue.push(2)).rejects.toThrow("disco cheio");
    await expect(queue.drain()).rejects.toThrow("disco cheio");
    expect(w.started).toEqual([0]);
    await expect(queue.push(3)).rejects.toThrow("disco cheio");
  });

  it("settles with frames in flight so a cancelled run can stop the encoder after the last write", async () => {
    const w = gatedWriter();
    const queue = new FrameQueue<number>(3, w.write);
    for (let i = 0; i < 3; i++) await queue.push(i);
    let settled = false;
    const done = queue.settle().then(() => (settled = true));
    await tick();
    expect(settled).toBe(false);
    w.gates[0].resolve();
    await tick();
    w.gates[1].reject(new Error("cancelado"));
    await done;
    expect(settled).toBe(true);
    expect(w.written).toEqual([0]);
    expect(w.started).toEqual([0, 1]);
  });

  it.each([0, -1, 1.5, Number.NaN])("refuses depth %s", (depth) => {
    expect(() => new FrameQueue<number>(depth, async () => {})).toThrow(RangeError);
  });
});
