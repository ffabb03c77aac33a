import { describe, expect, it } from "vitest";
import { createEditorStore } from "../../../model/editorStore";
import { device, key, project, track } from "../../../model/testing/builders";
import {
  fitZoom,
  pixelsPerSecond,
  rangeBar,
  rangeGrip,
  rulerStep,
  rulerTicks,
  MAX_RULER_TICKS,
  segments,
  snapToFrames,
  timeX,
} from "./geometry";
import { stepPlayback } from "./playback";

describe("ruler", () => {
  it.each([
    [8, 0.05], // 3600 px/s: 0.05 s is 180 px
    [1, 0.25], // 450 px/s: 0.1 s is 45 px, 0.25 s is 112.5 px
    [0.25, 1], // 112.5 px/s: 0.5 s is 56.25 px
    [0.02, 5], // 9 px/s: even 5 s is only 45 px, and 5 s it stays
  ])("zoom %f steps %f s", (zoom, step) => {
    expect(rulerStep(pixelsPerSecond(zoom))).toBe(step);
  });

  it("ticks run to the duration or the end of the ruler, at whole pixels, labelled in ms", () => {
    const pps = pixelsPerSecond(1);
    expect(rulerTicks(0.5, pps, 100).map((t) => [t.x, t.label])).toEqual([
      [26, "0"],
      [139, "250"], // 26 + 112.5 rounded
      [251, "500"],
    ]);
    // A wide ruler carries ticks past the duration, up to its end (inclusive, with tolerance).
    expect(rulerTicks(0.5, pps, 26 + 450).at(-1)!.label).toBe("1000");
  });

  it.each([
    ["an hour at the closest zoom", 3600, 8, "2000"],
    ["an hour at the farthest zoom", 3600, 0.25, "2000"],
    ["a duration no file may hold", 1e7, 1, "5000000"],
  ])("%s stays within the tick budget", (_label, duration, zoom, secondLabel) => {
    const pps = pixelsPerSecond(zoom);
    const ticks = rulerTicks(duration, pps, 1000);
    expect(ticks.length).toBeLessThanOrEqual(MAX_RULER_TICKS + 1);
    expect(ticks[1].label).toBe(secondLabel);
  });
});

describe("range bar", () => {
  it.each([
    ["two keys", 1, 2, { left: 477, width: 448 }],
    ["one key: 18 px just right of it", 1, 1, { left: 477, width: 18 }],
    ["keys 10 px apart", 1, 1 + 10 / 450, { left: 477, width: 18 }],
  ])("%s", (_label, start, end, bar) => {
    expect(rangeBar(start, end, 450)).toEqual(bar);
  });

  it.each([
    [100, "start"],
    [107, "start"],
    [108, "move"],
    [192, "move"],
    [193, "end"],
    [200, "end"],
  ])("a press at %i grabs %s", (x, grip) => {
    expect(rangeGrip({ left: 100, width: 100 }, x)).toBe(grip);
  });
});

describe("segments", () => {
  const at = (px: number) => (px - 26) / 450;
  it.each([
    [19, false, false],
    [20, false, false],
    [21, true, false],
    [27, true, false],
    [28, true, true],
  ])("keys %i px apart: line %s, easing button %s", (gap, line, button) => {
    const found = segments([at(100), at(100 + gap)], 450);
    expect(found.length > 0).toBe(line);
    if (line) {
      expect(found[0].x1).toBeCloseTo(110);
      expect(found[0].x2).toBeCloseTo(90 + gap);
      expect(found[0].button).toBe(button);
    }
  });
});

describe("frame grid", () => {
  it.each([
    [0.049, 30, 1 / 30],
    [0.01, 30, 0],
    [-0.05, 30, -2 / 30],
    [0.3, 0, 0],
  ])("%f s at %i fps snaps to %f", (s, fps, snapped) => {
    expect(snapToFrames(s, fps)).toBeCloseTo(snapped, 9);
  });

  it("a drag moves off-grid keys by whole frames and keeps them off the grid", () => {
    const dev = device();
    const store = createEditorStore(
      project({ fps: 30, devices: [dev], tracks: [track(dev.id, "scale", [key(0.51, 1)])] }),
    );
    store.getState().setSelection([{ targetId: dev.id, groupId: "scale", t: 0.51 }]);
    // A pointer 31 px right at 450 px/s is 0.0689 s, snapped to two frames.
    store.getState().moveSelection(snapToFrames(31 / 450, 30));
    expect(store.getState().project.tracks[0].keyframes[0].t).toBeCloseTo(0.51 + 2 / 30, 9);
    expect(store.getState().selection[0].t).toBeCloseTo(0.51 + 2 / 30, 9);
  });
});

describe("fit zoom and positions", () => {
  it("fits the duration into the visible lanes", () => {
    expect(fitZoom(292 + 26 + 20 + 900, 2)).toBe(1);
    expect(fitZoom(292, 2)).toBeNull();
    expect(fitZoom(1000, 0)).toBeNull();
    expect(timeX(2, 450)).toBe(926);
  });
});

describe("playback", () => {
  it.each([
    // playhead, elapsed, duration, loop → playhead, stopped
    [0.5, 0.016, 2, true, 0.516, false],
    [1.99, 0.02, 2, true, 0, false], // wraps to exactly 0, the overshoot dropped
    [1.99, 0.01, 2, true, 0, false],
    [1.99, 0.02, 2, false, 2, true],
    [1.5, -1, 2, false, 1.5, false],
  ])("%f + %f of %f (loop %s)", (playhead, elapsed, duration, loop, t, stop) => {
    const step = stepPlayback(playhead, elapsed, duration, loop);
    expect(step.t).toBeCloseTo(t, 9);
    expect(step.stop).toBe(stop);
    if (t === 0) expect(step.t).toBe(0);
  });
});
