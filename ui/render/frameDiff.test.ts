import { describe, expect, it } from "vitest";
import { frameDiff, framesMatch } from "./frameDiff";

const W = 8;
const H = 6;

/** A frame of one colour, with an optional square of another (a sharp-edged object). */
function frame(bg: number[], square?: { at: number; size: number; rgba: number[] }) {
  const px = new Uint8Array(W * H * 4);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const inside =
        square && x >= square.at && y >= 1 && x < square.at + square.size && y < 1 + square.size;
      px.set(inside ? square.rgba : bg, (y * W + x) * 4);
    }
  }
  return px;
}

describe("frameDiff", () => {
  it("finds identical frames identical", () => {
    const a = frame([10, 20, 30, 255], { at: 2, size: 3, rgba: [200, 0, 0, 255] });
    const d = frameDiff(a, a.slice(), W, H);
    expect(d.psnr).toEqual([Infinity, Infinity, Infinity, Infinity]);
    expect(d.maxOffEdge).toBe(0);
    expect(framesMatch(d)).toBe(true);
  });

  it.each([
    // channel, offset, expected dB of that channel, matches
    [1, 1, 48.13, true],
    [3, 2, 42.11, true],
    [3, 3, 38.59, false],
    [0, 30, 18.59, false],
  ])("an offset of %i by %i over the whole frame", (channel, offset, db, matches) => {
    const a = frame([100, 100, 100, 100]);
    const b = a.slice();
    for (let i = channel; i < b.length; i += 4) b[i] += offset;
    const d = frameDiff(a, b, W, H);
    expect(d.psnr[channel]).toBeCloseTo(db, 1);
    expect(d.psnr.filter((v) => v === Infinity)).toHaveLength(3);
    expect(d.maxOffEdge).toBe(offset);
    expect(framesMatch(d)).toBe(matches);
  });

  it("leaves an object's edge moving by a pixel out of the largest difference", () => {
    const a = frame([0, 0, 0, 0], { at: 2, size: 3, rgba: [255, 255, 255, 255] });
    const b = frame([0, 0, 0, 0], { at: 3, size: 3, rgba: [255, 255, 255, 255] });
    const d = frameDiff(a, b, W, H);
    expect(d.edgePixels).toBeGreaterThan(0);
    expect(d.maxOffEdge).toBe(0);
    expect(d.psnr[3]).toBeLessThan(20);
  });

  it("counts a change inside a flat area even next to an edge's neighbourhood", () => {
    const a = frame([50, 50, 50, 255], { at: 0, size: 2, rgba: [250, 250, 250, 255] });
    const b = a.slice();
    const far = ((H - 1) * W + (W - 1)) * 4;
    b[far + 2] += 25;
    expect(frameDiff(a, b, W, H).maxOffEdge).toBe(25);
  });

  it("refuses frames of the wrong size", () => {
    expect(() => frameDiff(new Uint8Array(4), new Uint8Array(4), W, H)).toThrow(/bytes/);
  });
});
