import { PerspectiveCamera, Vector3 } from "three";
import { describe, expect, it } from "vitest";
import { centreSnap, lockToDominantAxis, projectToScreen } from "./snapping";

function camera() {
  const c = new PerspectiveCamera(35, 1920 / 1080, 0.1, 500);
  c.position.set(0, 0, 38);
  c.updateMatrixWorld();
  c.updateProjectionMatrix();
  return c;
}

describe("centre snapping", () => {
  const cam = camera();
  // One unit at the origin spans about 35.5 px of this 1080-high frame.
  it.each([
    ["within 8 px on x snaps x only", new Vector3(0.15, 3, 0), true, false],
    ["within 8 px on both snaps both", new Vector3(0.15, -0.1, 0), true, true],
    ["beyond 8 px stays", new Vector3(0.5, 0.5, 0), false, false],
  ])("%s", (_, p, snapX, snapY) => {
    const s = projectToScreen(centreSnap(p, cam, 1920, 1080), cam, 1920, 1080);
    expect(Math.abs(s.x - 960) < 1e-6).toBe(snapX);
    expect(Math.abs(s.y - 540) < 1e-6).toBe(snapY);
  });

  it("keeps the depth of a snapped point in a turned camera's view", () => {
    const c = camera();
    c.position.set(20, 5, 30);
    c.lookAt(0, 0, 0);
    c.updateMatrixWorld();
    const p = new Vector3(0.1, 0.05, 0);
    const snapped = centreSnap(p, c, 1000, 1000);
    const s = projectToScreen(snapped, c, 1000, 1000);
    expect(s.x).toBeCloseTo(500, 6);
    expect(s.y).toBeCloseTo(500, 6);
    const depth = (v: Vector3) => v.clone().applyMatrix4(c.matrixWorldInverse).z;
    expect(depth(snapped)).toBeCloseTo(depth(p), 6);
  });
});

it("shift keeps the dominant axis of a diagonal drag", () => {
  expect(lockToDominantAxis(10, 4)).toEqual([10, 0]);
  expect(lockToDominantAxis(-3, 7)).toEqual([0, 7]);
});
