import { describe, expect, it } from "vitest";
import { Vector3 } from "three";
import {
  dollyCamera,
  dollyTowards,
  lookAt,
  orbitAround,
  orbitToPose,
  panCamera,
  poseToOrbit,
  quaternionFromDegrees,
  type OrbitPose,
} from "./orbit";

function expectVec(actual: readonly number[], expected: readonly number[], digits = 6) {
  expect(actual).toHaveLength(expected.length);
  actual.forEach((v, i) => expect(v).toBeCloseTo(expected[i], digits));
}

/** World direction the camera looks along. */
function forwardOf(rotation: readonly number[]) {
  return new Vector3(0, 0, -1).applyQuaternion(quaternionFromDegrees(rotation));
}

describe("orbitToPose", () => {
  it.each<[string, OrbitPose, number[], number[]]>([
    ["the default orbit", { yaw: 0, pitch: 0, distance: 38 }, [0, 0, 38], [0, 0, 0]],
    ["a quarter turn", { yaw: 90, pitch: 0, distance: 10 }, [10, 0, 0], [0, 90, 0]],
    [
      "pitch beyond the limit",
      { yaw: 0, pitch: 120, distance: 10 },
      [0, 10 * Math.sin((85 * Math.PI) / 180), 10 * Math.cos((85 * Math.PI) / 180)],
      [-85, 0, 0],
    ],
    ["no distance", { yaw: 0, pitch: 0, distance: 0 }, [0, 0, 0.1], [0, 0, 0]],
  ])("places %s", (_label, orbit, position, rotation) => {
    const pose = orbitToPose(orbit);
    expectVec(pose.position, position);
    expectVec(pose.rotation, rotation, 4);
  });

  it("always looks at the origin", () => {
    for (const orbit of [
      { yaw: 37, pitch: 20, distance: 12 },
      { yaw: -150, pitch: -60, distance: 5 },
    ]) {
      const pose = orbitToPose(orbit);
      const toOrigin = new Vector3(...pose.position).negate().normalize();
      expectVec(forwardOf(pose.rotation).toArray(), toOrigin.toArray());
    }
  });
});

describe("poseToOrbit", () => {
  it("treats a zero offset as distance 1", () => {
    expect(poseToOrbit([0, 0, 0])).toEqual({ yaw: 0, pitch: 0, distance: 1 });
  });

  it("inverts orbitToPose", () => {
    const orbit = { yaw: -120, pitch: 33, distance: 17 };
    const back = poseToOrbit(orbitToPose(orbit).position);
    expect(back.yaw).toBeCloseTo(orbit.yaw, 9);
    expect(back.pitch).toBeCloseTo(orbit.pitch, 9);
    expect(back.distance).toBeCloseTo(orbit.distance, 9);
  });
});

describe("orbitAround", () => {
  it("stops at the pitch limit", () => {
    const start = orbitToPose({ yaw: 0, pitch: 70, distance: 10 });
    const moved = orbitAround(start.position, start.rotation, 0, 30);
    expect(poseToOrbit(moved.position).pitch).toBeCloseTo(85, 9);
  });

  it("does not snap back a camera already steeper than the limit", () => {
    const steep: number[] = [
      0,
      10 * Math.sin((88 * Math.PI) / 180),
      10 * Math.cos((88 * Math.PI) / 180),
    ];
    const rotation = orbitAround(steep, [-88, 0, 0], 0, 0);
    expect(poseToOrbit(rotation.position).pitch).toBeCloseTo(88, 6);
  });

  it("turns about a pivot and keeps looking at it", () => {
    const pivot = [1, 2, 3];
    const position = [1, 2, 13];
    const start = lookAt(position, pivot);
    const rotation = orbitToPose({ yaw: 0, pitch: 0, distance: 1 }).rotation;
    expectVec(quaternionFromDegrees(rotation).toArray(), start.toArray());
    const moved = orbitAround(position, rotation, 90, 0, pivot);
    expectVec(moved.position, [11, 2, 3]);
    const toPivot = new Vector3(...pivot).sub(new Vector3(...moved.position)).normalize();
    expectVec(forwardOf(moved.rotation).toArray(), toPivot.toArray());
  });

  it("keeps the aim of a camera looking beside the pivot", () => {
    // Looking 10° to the left of the origin from the +Z axis.
    const moved = orbitAround([0, 0, 10], [0, 10, 0], 90, 0);
    expectVec(moved.position, [10, 0, 0]);
    // Euler angles have several spellings past 90°, so compare where the camera looks.
    const yaw100 = (100 * Math.PI) / 180;
    expectVec(forwardOf(moved.rotation).toArray(), [-Math.sin(yaw100), 0, -Math.cos(yaw100)]);
  });
});

describe("panCamera", () => {
  it("moves against the pointer by the world size of a pixel", () => {
    // 38 units away with fov 90: the 100 px tall viewport spans 76 units.
    const { position } = panCamera([0, 0, 38], [0, 0, 0], 90, 100, 10, 5);
    expectVec(position, [-7.6, 3.8, 38]);
  });

  it("treats a zero viewport height as one pixel", () => {
    const { position } = panCamera([0, 0, 10], [0, 0, 0], 90, 0, 1, 0);
    expectVec(position, [-20, 0, 10]);
  });

  it("pans in the camera's own plane", () => {
    const { position } = panCamera([10, 0, 0], [0, 90, 0], 90, 20, 1, 0);
    // The camera's right is world −Z when it looks along −X.
    expectVec(position, [10, 0, 1]);
  });
});

describe("dollyCamera", () => {
  it.each([
    ["moves at most half the distance", [0, 0, 10], 5, [0, 0, 5]],
    ["moves by the distance times the amount", [0, 0, 10], 0.1, [0, 0, 9]],
    ["backs away with a negative amount", [0, 0, 10], -0.2, [0, 0, 12]],
    ["refuses to end closer than 2 units", [0, 0, 3], 0.5, [0, 0, 3]],
    ["may end exactly 2 units away", [0, 0, 4], 0.5, [0, 0, 2]],
  ])("%s", (_label, position, amount, expected) => {
    expectVec(dollyCamera(position, [0, 0, 0], amount).position, expected);
  });

  it("moves along the view direction, not towards the pivot", () => {
    const { position } = dollyCamera([0, 0, 10], [0, 90, 0], 0.1, [0, 0, 0]);
    expectVec(position, [-1, 0, 10]);
  });
});

describe("dollyTowards", () => {
  /** Where a world point lands in the frame (ndc) for a camera at `position` looking down −Z. */
  const ndcOf = (
    position: readonly number[],
    point: readonly number[],
    fov: number,
    aspect: number,
  ) => {
    const tan = Math.tan(((fov / 2) * Math.PI) / 180);
    const depth = position[2] - point[2];
    return [
      (point[0] - position[0]) / depth / tan / aspect,
      (point[1] - position[1]) / depth / tan,
    ];
  };

  it("keeps the point under the pointer in place while closing in", () => {
    const target = [6, -2, 0];
    const ndc = ndcOf([0, 0, 20], target, 40, 16 / 9) as [number, number];
    const { position } = dollyTowards([0, 0, 20], [0, 0, 0], 40, 16 / 9, ndc, 0.25);
    expect(position[2]).toBeCloseTo(15, 6);
    expectVec(ndcOf(position, target, 40, 16 / 9), ndc);
  });

  it.each([
    ["at the centre it is the plain dolly", [0, 0, 10], [0, 0] as const, 0.1, [0, 0, 9]],
    [
      "never nearer than 2 units to the pivot's depth",
      [0, 0, 3],
      [0.5, 0.5] as const,
      0.5,
      [0, 0, 3],
    ],
  ])("%s", (_label, position, ndc, amount, expected) => {
    expectVec(dollyTowards(position, [0, 0, 0], 60, 1, ndc, amount).position, expected);
  });
});
