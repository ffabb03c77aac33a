import { describe, expect, it } from "vitest";
import {
  blurFraction,
  blurPixels,
  blurWorkingSize,
  boxesForGauss,
  coverRect,
  gradientLine,
} from "./background";

describe("gradient geometry", () => {
  it.each([
    [90, { x0: 0, y0: 540, x1: 1920, y1: 540 }],
    [0, { x0: 960, y0: 1080, x1: 960, y1: 0 }],
    [180, { x0: 960, y0: 0, x1: 960, y1: 1080 }],
  ])("%d° on 1920 × 1080", (angle, want) => {
    const l = gradientLine(angle, 1920, 1080);
    for (const k of ["x0", "y0", "x1", "y1"] as const) expect(l[k]).toBeCloseTo(want[k], 6);
  });

  it("45° is as long as (w + h) × sin 45°", () => {
    expect(gradientLine(45, 1920, 1080).length).toBeCloseTo(3000 * Math.SQRT1_2, 6);
  });
});

describe("blur sizes", () => {
  it("blur 10 at 1920 keeps the full width and σ = 10", () => {
    const f = blurFraction(10, 1920);
    expect(f).toBeCloseTo(0.005208, 6);
    const s = blurWorkingSize(f, 1920, 1080);
    expect(s).toMatchObject({ width: 1920, height: 1080 });
    expect(s.sigma).toBeCloseTo(10, 9);
  });

  it("blur 100 works on the same 461-wide copy at 1920 and at 3840", () => {
    const f = blurFraction(100, 1920);
    const a = blurWorkingSize(f, 3840, 2160);
    const b = blurWorkingSize(f, 1920, 1080);
    expect(a.width).toBe(461);
    expect(a.sigma).toBeCloseTo(24.01, 2);
    expect(b).toEqual(a);
  });

  it("never goes below 64 wide, and treats negative or NaN blur as none", () => {
    expect(blurWorkingSize(10, 1920, 1080).width).toBe(64);
    expect(blurFraction(-5, 1920)).toBe(0);
    expect(blurFraction(NaN, 1920)).toBe(0);
    expect(blurFraction(10, 0)).toBe(10);
  });

  it.each([
    [1, [1, 1, 3]],
    [10, [19, 19, 21]],
    [24.01, [47, 49, 49]],
  ])("boxes for σ %d", (sigma, sizes) => {
    expect(boxesForGauss(sigma)).toEqual(sizes);
  });
});

describe("box blur", () => {
  it("spreads a single bright pixel symmetrically, keeps flat areas and alpha straight", () => {
    const w = 21;
    const h = 21;
    const px = new Uint8ClampedArray(w * h * 4);
    for (let i = 0; i < w * h; i++) px.set([100, 100, 100, 255], i * 4);
    px.set([255, 0, 0, 0], (10 * w + 10) * 4);
    blurPixels(px, w, h, 2);
    const at = (x: number, y: number) => [...px.slice((y * w + x) * 4, (y * w + x) * 4 + 4)];
    expect(at(9, 10)).toEqual(at(11, 10));
    expect(at(10, 9)).toEqual(at(10, 11));
    expect(at(10, 10)[0]).toBeGreaterThan(100);
    expect(at(10, 10)[3]).toBeLessThan(255);
    expect(at(0, 0)).toEqual([100, 100, 100, 255]);
  });

  it("leaves pixels alone below σ 0.5", () => {
    const px = new Uint8ClampedArray([1, 2, 3, 4, 200, 200, 200, 255]);
    blurPixels(px, 2, 1, 0.4);
    expect([...px]).toEqual([1, 2, 3, 4, 200, 200, 200, 255]);
  });
});

it("cover crops the overflowing sides equally", () => {
  expect(coverRect(400, 100, 200, 100)).toEqual({ x: -100, y: 0, width: 400, height: 100 });
});
