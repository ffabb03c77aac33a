import { describe, expect, it } from "vitest";
import type { Easing } from "../animationTypes";
import { applyEasing, curvePath, easingPresets, matchPreset, solveCubicBezier } from "./easing";

const preset = (id: string): Easing => easingPresets.find((p) => p.id === id)!.easing;

describe("applyEasing", () => {
  it.each<[Easing, number, number]>([
    [{ kind: "linear" }, 0.3, 0.3],
    [{ kind: "easeIn" }, 0.5, 0.125],
    [{ kind: "easeOut" }, 0.5, 0.875],
    [{ kind: "easeInOut" }, 0.5, 0.5],
    [{ kind: "easeInOut" }, 0.25, 0.0625],
    [{ kind: "easeInOut" }, 0.75, 0.9375],
    [{ kind: "hold" }, 0.999, 0],
    [{ kind: "hold" }, 1, 1],
    // A custom curve without handles is the CSS "ease" curve.
    [{ kind: "bezier" }, 0.5, 0.8024],
    [{ kind: "bezier", bezier: [0.25, 0.1, 0.25, 1] }, 0.5, 0.8024],
    [{ kind: "bezier", bezier: [0, 0, 1, 1] }, 0.37, 0.37],
  ])("%j at %d gives %d", (easing, p, expected) => {
    expect(applyEasing(p, easing)).toBeCloseTo(expected, 4);
  });

  it("back-out overshoots past the end before settling", () => {
    const backOut = preset("backOut");
    expect(applyEasing(0.5, backOut)).toBeGreaterThan(0.5);
    const peak = Math.max(
      ...Array.from({ length: 99 }, (_, i) => applyEasing((i + 1) / 100, backOut)),
    );
    expect(peak).toBeGreaterThan(1);
    expect(applyEasing(1, backOut)).toBe(1);
  });

  it("back-in dips below the start", () => {
    expect(applyEasing(0.2, preset("backIn"))).toBeLessThan(0);
  });
});

describe("solveCubicBezier", () => {
  it("clamps outside [0, 1]", () => {
    expect(solveCubicBezier(-0.2, 0.25, 0.1, 0.25, 1)).toBe(0);
    expect(solveCubicBezier(1.5, 0.25, 0.1, 0.25, 1)).toBe(1);
  });

  it("finds the curve where Newton's method stalls on a flat stretch", () => {
    // x1 = x2 = 1 makes X(u) flat near u = 0, so the bisection has to finish the job.
    const x = 0.05;
    const y = solveCubicBezier(x, 1, 0, 1, 1);
    // Check the answer by locating u on the curve independently.
    const X = (u: number) => 3 * (1 - u) * (1 - u) * u + 3 * (1 - u) * u * u + u * u * u;
    let lo = 0;
    let hi = 1;
    for (let i = 0; i < 60; i++) {
      const mid = (lo + hi) / 2;
      if (X(mid) < x) lo = mid;
      else hi = mid;
    }
    const u = lo;
    const Y = 3 * (1 - u) * u * u + u * u * u;
    expect(y).toBeCloseTo(Y, 3);
  });

  it("is monotonic for ordinary curves", () => {
    let previous = -Infinity;
    for (let i = 0; i <= 100; i++) {
      const y = solveCubicBezier(i / 100, 0.42, 0, 0.58, 1);
      expect(y).toBeGreaterThanOrEqual(previous - 1e-9);
      previous = y;
    }
  });
});

describe("matchPreset", () => {
  it.each<[Easing, string]>([
    [{ kind: "hold" }, "hold"],
    [{ kind: "easeInOut" }, "easeInOut"],
    [{ kind: "bezier", bezier: [0.34, 1.56, 0.64, 1] }, "backOut"],
    [{ kind: "bezier", bezier: [0.34005, 1.56, 0.64, 1] }, "backOut"],
    [{ kind: "bezier", bezier: [0.36, 0, 0.66, -0.5] }, "bezier"],
    [{ kind: "bezier", bezier: [0.25, 0.1, 0.25, 1] }, "bezier"],
    [{ kind: "bezier" }, "bezier"],
  ])("%j is %s", (easing, id) => {
    expect(matchPreset(easing).id).toBe(id);
  });
});

describe("curvePath", () => {
  it.each<[Easing, number, string]>([
    [{ kind: "linear" }, 20, "M0 20 C 0 20, 20 0, 20 0"],
    [{ kind: "easeInOut" }, 10, "M0 10 C 6.5 10, 3.5 0, 10 0"],
    [{ kind: "bezier", bezier: [0.36, 0, 0.66, -0.56] }, 10, "M0 10 C 3.6 10, 6.6 15.6, 10 0"],
    [{ kind: "hold" }, 1, "M0 1 C 1 1, 1 1, 1 0"],
  ])("%j at size %d", (easing, size, path) => {
    expect(curvePath(easing, size)).toBe(path);
  });
});
