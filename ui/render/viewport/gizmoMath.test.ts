import { Quaternion, Ray, Vector3 } from "three";
import { describe, expect, it } from "vitest";
import {
  angleInPlane,
  closestOnAxis,
  depthAxis,
  rotateAbout,
  scaleFromDrag,
  wrapAngle,
} from "./gizmoMath";

describe("gizmo projections", () => {
  it("finds where a ray passes closest to an axis, and none when parallel", () => {
    const ray = new Ray(new Vector3(3, 5, 10), new Vector3(0, 0, -1));
    expect(closestOnAxis(new Vector3(0, 0, 0), new Vector3(1, 0, 0), ray)).toBeCloseTo(3, 9);
    expect(closestOnAxis(new Vector3(1, 0, 0), new Vector3(0, 1, 0), ray)).toBeCloseTo(5, 9);
    expect(closestOnAxis(new Vector3(), new Vector3(0, 0, 1), ray)).toBeNull();
  });

  it("measures plane angles from the reference and wraps changes", () => {
    const c = new Vector3();
    // About Z the reference is world Y; a quarter turn toward Z × Y = −X.
    expect(angleInPlane(new Vector3(0, 2, 0), c, new Vector3(0, 0, 1))).toBeCloseTo(0, 9);
    expect(angleInPlane(new Vector3(-2, 0, 0), c, new Vector3(0, 0, 1))).toBeCloseTo(
      Math.PI / 2,
      9,
    );
    expect(wrapAngle(3 * Math.PI)).toBeCloseTo(Math.PI, 9);
    expect(wrapAngle(-1.5 * Math.PI)).toBeCloseTo(0.5 * Math.PI, 9);
    const q = rotateAbout(new Quaternion(), new Vector3(0, 1, 0), Math.PI / 2);
    const x = new Vector3(1, 0, 0).applyQuaternion(q);
    expect(x.z).toBeCloseTo(-1, 9);
  });

  it.each([
    [1, 10, 0.1, 0.05],
    [1, 10, 1000, 20],
    [2, 10, 15, 3],
    [1, 10, NaN, 1],
  ])("scale %d from %d px to %d px gives %d", (start, press, now, want) => {
    expect(scaleFromDrag(start, press, now)).toBeCloseTo(want, 9);
  });

  it("picks the depth axis with hysteresis", () => {
    expect(depthAxis([0.1, 0.2, 0.95], null)).toBe(2);
    expect(depthAxis([0.1, 0.2, 0.93], null)).toBeNull();
    expect(depthAxis([0.1, 0.2, 0.93], 2)).toBe(2);
    expect(depthAxis([0.1, 0.2, 0.91], 2)).toBeNull();
  });
});
