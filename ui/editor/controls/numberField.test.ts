import { describe, expect, it, vi } from "vitest";
import { decimalSeparatorFor } from "../../model/i18n";
import { createEditorStore } from "../../model/editorStore";
import { clampValue, formatFieldValue, parseFieldText } from "./numberText";
import {
  dragTicks,
  hoverTicks,
  overshootStretch,
  scrubValue,
  smoothSpeed,
  speedStretch,
  unitsPerPixel,
  type ScrubRange,
} from "./scrub";
import { createFrameThrottle, type FrameScheduler } from "./frameThrottle";
import { createFieldHistory, FIELD_QUIET_MS } from "./fieldHistory";

describe("number field display", () => {
  const pt = decimalSeparatorFor("pt-BR");
  const en = decimalSeparatorFor("en-US");
  it.each<[number, number, string, string, string]>([
    [12.5, 2, pt, "%", "12,5%"],
    [12, 2, pt, "", "12"],
    // Zeros of a whole number stay: only decimals are trimmed.
    [100, 0, pt, "%", "100%"],
    [1200.5, 2, en, "", "1200.5"],
    [3.14159, 2, en, "", "3.14"],
    [0.999, 2, pt, "", "1"],
    [-2.5, 2, pt, "°", "-2,5°"],
    [-0.001, 2, pt, "", "0"],
    [45, 1, en, "°", "45°"],
  ])("%d with %d decimals and %j, suffix %j reads %j", (value, precision, sep, suffix, text) => {
    expect(formatFieldValue(value, precision, sep, suffix)).toBe(text);
  });

  it.each<[string, string, number | null]>([
    ["1,5", "", 1.5],
    [" 2.25 ", "", 2.25],
    ["-3", "", -3],
    ["50%", "%", 50],
    ["12,5 °", "°", 12.5],
    ["abc", "", null],
    ["", "", null],
    ["   ", "", null],
    ["%", "%", null],
    ["1,5,2", "", null],
    ["Infinity", "", null],
  ])("typed %j (suffix %j) reads %j", (text, suffix, value) => {
    expect(parseFieldText(text, suffix)).toBe(value);
  });

  it.each<[number, number | undefined, number | undefined, number]>([
    [-5, 0, 100, 0],
    [105, 0, 100, 100],
    [50, 0, 100, 50],
    [-5, undefined, 100, -5],
    [105, 0, undefined, 105],
  ])("%d within [%s, %s] is %d", (value, min, max, clamped) => {
    expect(clampValue(value, min, max)).toBe(clamped);
  });
});

describe("number field drag", () => {
  const percent: ScrubRange = { min: 0, max: 100, step: 1 };
  const drag = (range: ScrubRange, width: number, press: number, dx: number, fine = false) =>
    scrubValue(range, press, dx, unitsPerPixel(range, width, fine)).value;

  it.each([80, 200, 268])("a full %d px width spans a 0 … 100 field; Shift needs ten", (width) => {
    expect(drag(percent, width, 0, width)).toBeCloseTo(100, 9);
    expect(drag(percent, width, 0, width, true)).toBeCloseTo(10, 9);
    expect(drag(percent, width, 0, 10 * width, true)).toBeCloseTo(100, 9);
  });

  it.each<[string, ScrubRange, number, number, number, boolean, number]>([
    ["unbounded moves by step", { step: 0.2 }, 100, 5, 10, false, 7],
    ["unbounded with Shift", { step: 0.2 }, 100, 5, 10, true, 5.2],
    ["one bound is unbounded", { min: 0, step: 1 }, 100, 5, 10, false, 15],
    ["no width falls back to step", { ...percent, step: 2 }, 0, 5, 10, false, 25],
    ["clamped at min", percent, 100, 10, -400, false, 0],
    ["clamped at max", percent, 100, 90, 400, false, 100],
  ])("%s", (_name, range, width, press, dx, fine, value) => {
    expect(drag(range, width, press, dx, fine)).toBeCloseTo(value, 9);
  });
});

describe("number field stretch", () => {
  const percent: ScrubRange = { min: 0, max: 100, step: 1 };
  it.each<[number, number, number, string]>([
    [50, 1, 1, "left"],
    [145, 1, 1.02, "left"],
    [1000, 1, 1.04, "left"],
    [-45, 1, 1.02, "right"],
    // Overshoot counts pixels of pointer travel, so Shift's finer units do not shrink it.
    [104.5, 0.1, 1.02, "left"],
  ])("raw %d at %d per px scales %d anchored %s", (raw, units, scale, anchor) => {
    const s = overshootStretch(percent, raw, units);
    expect(s.scale).toBeCloseTo(scale, 9);
    if (scale !== 1) expect(s.anchor).toBe(anchor);
  });

  it("unbounded fields never stretch for overshoot", () => {
    expect(overshootStretch({ step: 1 }, 1e6, 1).scale).toBe(1);
  });

  it("smooths the speed and shows its stretch only above 5 px", () => {
    let speed = 0;
    const seen = [10, 10, 10].map((step) => (speed = smoothSpeed(speed, step)));
    expect(seen.map((s) => +s.toFixed(4))).toEqual([2, 3.6, 4.88]);
    expect(speedStretch(0.8).scale).toBe(1); // 4.8 px
    expect(speedStretch(1).scale).toBeCloseTo(1 + (0.04 * 6) / 90, 9);
    expect(speedStretch(-20)).toEqual({ scale: 1.04, anchor: "right" });
    expect(speedStretch(100)).toEqual({ scale: 1.04, anchor: "left" });
  });

  it("places hover ticks every 8 px with the nearest marked", () => {
    expect(hoverTicks(40, 17)).toEqual({ xs: [8, 16, 24, 32], nearest: 1 });
    expect(hoverTicks(40, 500).nearest).toBe(3);
  });

  it("slides the drag ruler with the drag and lights it around the pointer", () => {
    expect(dragTicks(21, 7, 0).map((t) => t.x)).toEqual([0, 7, 14]);
    expect(dragTicks(21, 7, -3).map((t) => t.x)).toEqual([4, 11, 18]);
    const [a, b, c] = dragTicks(21, 7, 0).map((t) => t.strength);
    expect(b).toBe(1);
    expect(a).toBeCloseTo(c, 12);
    expect(a).toBeCloseTo(Math.exp(-((7 / 36) ** 2)), 12);
  });
});

describe("number field updates", () => {
  function manualFrames() {
    const queued = new Map<number, () => void>();
    let next = 1;
    const scheduler: FrameScheduler = {
      request: (cb) => (queued.set(next, cb), next++),
      cancel: (id) => void queued.delete(id),
    };
    const frame = () => {
      const callbacks = [...queued.values()];
      queued.clear();
      callbacks.forEach((cb) => cb());
    };
    return { scheduler, frame, pending: () => queued.size };
  }

  it("applies at most once per frame, the latest value winning", () => {
    const applied: number[] = [];
    const frames = manualFrames();
    const throttle = createFrameThrottle<number>((v) => applied.push(v), frames.scheduler);
    throttle.push(1);
    throttle.push(2);
    throttle.push(3);
    expect(frames.pending()).toBe(1);
    frames.frame();
    throttle.push(4);
    throttle.flush(); // a release applies the last move at once
    frames.frame();
    throttle.push(5);
    throttle.cancel();
    frames.frame();
    expect(applied).toEqual([3, 4]);
  });

  it("records one undo step per burst of changes 700 ms apart at most", () => {
    vi.useFakeTimers();
    try {
      const store = createEditorStore();
      const history = createFieldHistory(store, "editar valor");
      const setFov = (fov: number) => history.change(() => store.getState().updateCamera({ fov }));
      const steps = () => store.getState().past.map((e) => e.label);

      setFov(30);
      vi.advanceTimersByTime(FIELD_QUIET_MS - 1);
      setFov(31); // restarts the quiet time
      vi.advanceTimersByTime(FIELD_QUIET_MS - 1);
      setFov(32);
      expect(steps()).toEqual(["editar valor"]);
      vi.advanceTimersByTime(FIELD_QUIET_MS);
      setFov(40);
      expect(steps()).toEqual(["editar valor", "editar valor"]);

      store.getState().undo();
      expect(store.getState().project.camera.fov).toBe(32);
      store.getState().undo();
      expect(store.getState().project.camera.fov).not.toBe(32);
    } finally {
      vi.useRealTimers();
    }
  });

  it("records nothing without a history label", () => {
    const store = createEditorStore();
    const history = createFieldHistory(store, null);
    history.change(() => store.getState().updateCamera({ fov: 20 }));
    expect(store.getState().project.camera.fov).toBe(20);
    expect(store.getState().past).toEqual([]);
  });
});
