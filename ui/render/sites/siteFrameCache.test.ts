import { describe, expect, it } from "vitest";
import { fakeRecording, type FakeFrame } from "./fakeRecording";
import { isFrameClosed } from "./frames";
import { siteInstant } from "./siteFrameCache";

describe("SiteFrameCache", () => {
  it("shares one decode between requests for the same key and serves neighbours from it", async () => {
    const { cache, stats } = fakeRecording(20);
    const [a, b] = await Promise.all([cache.ensure(0.5), cache.ensure(0.5)]);
    expect(a).toBe(b);
    expect(a.time).toBeCloseTo(0.5, 5);
    expect(stats.readers).toEqual([0.2]); // no reader yet: starts 0.3 s early
    const decoded = stats.decoded;
    expect(await cache.ensure(0.505)).toBe(a);
    expect(cache.peek(0.51)).toBe(a);
    expect(stats.decoded).toBe(decoded);
  });

  it("continues the reader within 0.6 s forward and seeks otherwise", async () => {
    const { cache, stats } = fakeRecording(20);
    await cache.ensure(1);
    await cache.ensure(1.5); // forward by 0.5: same reader
    expect(stats.readers).toEqual([0.7]);
    await cache.ensure(3); // forward by 1.5: new reader just before the target
    expect(stats.readers[1]).toBeCloseTo(2.98, 5);
    await cache.ensure(2); // backwards: starts 0.3 s early
    expect(stats.readers[2]).toBeCloseTo(1.7, 5);
    expect(stats.returned).toBe(2);
  });

  it("never closes the two frames last handed out while scrubbing backwards fast", async () => {
    const { cache } = fakeRecording(20);
    let shown: FakeFrame | null = null;
    let before: FakeFrame | null = null;
    for (let t = 12; t >= 0; t -= 0.13) {
      const frame = await cache.ensure(t);
      expect(frame.closed).toBe(false);
      expect(Math.abs(frame.time - t)).toBeLessThanOrEqual(1 / 30);
      if (frame !== shown) [before, shown] = [shown, frame];
      expect(before?.closed ?? false).toBe(false);
      expect(cache.heldFrames).toBeLessThanOrEqual(26);
    }
  });

  it("clamps siteTime and keeps clear of the last frames", async () => {
    const { cache, site } = fakeRecording(10);
    expect(siteInstant(site, 1.3)).toBe(10);
    expect(siteInstant(site, -2)).toBe(0);
    expect(siteInstant(site, Number.NaN)).toBe(0);
    const frame = await cache.ensure(siteInstant(site, 1.3));
    expect(frame.time).toBeCloseTo(9.95, 1);
    expect(cache.peek(10)).toBe(frame); // the end is served without decoding again
  });

  it("fails a request without leaving it pending", async () => {
    const { cache } = fakeRecording(10, { fail: "A gravação não tem trilha de vídeo" });
    await expect(cache.ensure(1)).rejects.toThrow("A gravação não tem trilha de vídeo");
    await expect(cache.ensure(1)).rejects.toThrow("A gravação não tem trilha de vídeo");
    const beyond = fakeRecording(10);
    beyond.cache.prefetch(4); // failures of read-ahead are ignored
    await expect(beyond.cache.ensure(4)).resolves.toBeTruthy();
  });

  it("closes the idle reader, and closes frames it evicts unless they are on screen", async () => {
    const { cache, stats } = fakeRecording(20);
    const first = await cache.ensure(0);
    const second = await cache.ensure(0.1);
    for (let t = 1; t <= 6; t += 0.5) await cache.ensure(t); // evicts the early frames
    expect(first.closed && second.closed).toBe(true);
    const last = await cache.ensure(7);
    await new Promise((r) => setTimeout(r, 80));
    expect(stats.returned).toBeGreaterThan(0);
    expect(isFrameClosed(last)).toBe(false);
    await cache.ensure(7.2); // the reader was released: a new one starts
    expect(stats.readers.at(-1)).toBeCloseTo(6.9, 5);
  });
});
