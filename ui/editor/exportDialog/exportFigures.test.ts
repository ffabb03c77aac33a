import { describe, expect, it } from "vitest";
import { estimateBytes, frameCount } from "../../export/formats";
import {
  formatClock,
  formatEstimate,
  formatSpan,
  pruneSamples,
  remainingMs,
  type ProgressSample,
} from "./exportFigures";

const MB = 1024 * 1024;

describe("size estimate text", () => {
  it.each([
    ["a fraction of a megabyte", 0.04 * MB, "pt-BR", "0,0 MB"],
    ["below 10 MB keeps one decimal (comma in Portuguese)", 4.24 * MB, "pt-BR", "4,2 MB"],
    ["and a point in English", 4.24 * MB, "en-US", "4.2 MB"],
    ["a whole number keeps its decimal", 3 * MB, "pt-BR", "3,0 MB"],
    ["just under 10 MB", 9.94 * MB, "pt-BR", "9,9 MB"],
    ["10 MB is whole", 10 * MB, "pt-BR", "10 MB"],
    ["whole megabytes round", 37.5 * MB, "en-US", "38 MB"],
    ["the largest whole-megabyte figure", 1023.4 * MB, "pt-BR", "1023 MB"],
    ["a gigabyte", 1024 * MB, "pt-BR", "1,0 GB"],
    ["gigabytes with one decimal", 1.26 * 1024 * MB, "pt-BR", "1,3 GB"],
    ["gigabytes in English", 12.34 * 1024 * MB, "en-US", "12.3 GB"],
  ])("%s", (_name, bytes, locale, text) => {
    expect(formatEstimate(bytes, locale)).toBe(text);
  });

  it("estimates from the output size, the frame count and the format's factor", () => {
    // 1920 × 1080 × 600 frames × 0.55 / 8 bytes: a 10 s ProRes at 60 fps.
    const bytes = estimateBytes("prores", { width: 1920, height: 1080 }, 10, 60);
    expect(formatEstimate(bytes, "pt-BR")).toBe("82 MB");
    expect(formatEstimate(estimateBytes("mp4", { width: 608, height: 1080 }, 2, 24), "pt-BR")).toBe(
      "0,3 MB",
    );
  });
});

describe("frame count", () => {
  it.each([
    [2, 60, 120],
    [2, 24, 48],
    [1.99, 30, 60], // 59.7 rounds up
    [0.0125, 60, 1], // 0.75 frames → 1
    [0.005, 60, 1], // below half a frame there is still one
    [0, 24, 1],
    [2.5 / 24, 24, 3], // halves go up
  ])("%s s at %i fps → %i frames", (duration, fps, count) => {
    expect(frameCount(duration, fps)).toBe(count);
  });
});

/** Progress events one per `every` ms from `from`, frames `first` … `last`. */
function steady(from: number, every: number, first: number, last: number): ProgressSample[] {
  return Array.from({ length: last - first + 1 }, (_, i) => ({
    at: from + i * every,
    frame: first + i,
  }));
}

describe("remaining time", () => {
  const start: ProgressSample = { at: 0, frame: 0 };

  it.each([
    // name, samples, total, now, expected ms (null: hidden)
    ["nothing before the first frames", [start], 100, 5000, null],
    ["hidden during the first two seconds", [start, ...steady(100, 100, 1, 19)], 100, 1999, null],
    // 10 frames a second from the first frame on: 70 frames left at 3 s → 7 s.
    ["steady", [start, ...steady(100, 100, 1, 30)], 100, 3000, 7000],
    ["counts down between events", [start, ...steady(100, 100, 1, 30)], 100, 3500, 6500],
    // A long set-up before frame 1 (a save dialog) does not slow the estimate.
    ["set-up time left out", [start, ...steady(10_100, 100, 1, 30)], 100, 13_000, 7000],
    [
      // 20 fps for 4 s, then 5 fps for the last 4 s: the window sees only the slow part.
      "slowing",
      [start, ...steady(50, 50, 1, 80), ...steady(4200, 200, 81, 100)],
      200,
      8000,
      20_000,
    ],
    ["nothing left at the end", [start, ...steady(100, 100, 1, 100)], 100, 10_000, 0],
    [
      "never negative when the last event is late",
      [start, ...steady(100, 100, 1, 90)],
      100,
      60_000,
      0,
    ],
  ])("%s", (_name, samples, total, now, expected) => {
    const left = remainingMs(samples, total, now);
    if (expected === null) expect(left).toBeNull();
    else expect(left).toBeCloseTo(expected, 0);
  });

  it("keeps what the estimate needs after pruning", () => {
    const samples = [start, ...steady(100, 100, 1, 200)];
    const kept = pruneSamples(samples, 20_000);
    expect(kept.length).toBeLessThan(samples.length);
    expect(remainingMs(kept, 300, 20_000)).toBeCloseTo(remainingMs(samples, 300, 20_000)!, 6);
  });
});

describe("time texts", () => {
  it.each([
    [0, "0:00"],
    [7_400, "0:07"],
    [750_000, "12:30"],
    [3_723_000, "1:02:03"],
  ])("clock %i ms → %s", (ms, text) => expect(formatClock(ms)).toBe(text));

  it.each([
    [200, "1 s"],
    [8_000, "8 s"],
    [59_100, "1 min"],
    [121_000, "2 min 10 s"],
    [599_000, "10 min"],
    [840_000, "14 min"],
    [3_900_000, "1 h 5 min"],
    [7_200_000, "2 h"],
  ])("span %i ms → %s", (ms, text) => expect(formatSpan(ms)).toBe(text));
});
