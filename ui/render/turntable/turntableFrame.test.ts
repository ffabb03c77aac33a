import { describe, expect, it } from "vitest";
import { progressAngle, turntableFrame } from "./turntableFrame";

describe("turntable frame stepping", () => {
  const width = 200;
  it.each([
    // dx (px), direction, base → frame
    ["idle", 0, 1, 0, 0],
    ["inside the dead zone", 9.9, 1, 0, 0],
    ["75 % plus the dead zone: a full turn, clamped to 23", 0.8 * width, 1, 0, 23],
    ["far beyond: still 23", 5 * width, 1, 0, 23],
    ["a quarter of the span past the dead zone: 6 frames", 10 + 37.5, 1, 0, 6],
    ["leftwards: negative steps wrap round", -(10 + 37.5), 1, 0, 18],
    ["direction −1 turns the other way", 10 + 37.5, -1, 0, 18],
    ["from base 12", 10 + 37.5, 1, 12, 18],
    ["from base 20, wrapping past 23", 10 + 37.5, 1, 20, 2],
    ["negative direction past the dead zone and the span: −23", 0.8 * width, -1, 0, 1],
  ])("%s", (_name, dx, direction, base, frame) => {
    expect(turntableFrame(dx, width, direction as 1 | -1, base)).toBe(frame);
  });

  it("a box without width shows the base frame", () => {
    expect(turntableFrame(50, 0, 1, 7)).toBe(7);
  });
});

describe("download disc", () => {
  it.each([
    [0.4, 144],
    [0, 0],
    [1, 360],
    [1.5, 360],
    [Number.NaN, 0],
  ])("%s of the download fills %s°", (fraction, angle) => {
    expect(progressAngle(fraction)).toBeCloseTo(angle, 9);
  });
});
