import { describe, expect, it } from "vitest";
import { orbitToPose } from "../../model/orbit";
import { dragAnchor } from "./deviceDrag";
import { dropPosition } from "./dropPosition";

const frame = { width: 800, height: 450 };

function close(a: readonly number[] | null, b: readonly number[]) {
  expect(a).not.toBeNull();
  a!.forEach((v, i) => expect(v).toBeCloseTo(b[i], 6));
}

describe("drop position", () => {
  it("the frame's centre lands where the line of sight crosses the plane through the origin", () => {
    // A camera looking straight down −Z from (2, 1, 30): the plane through the origin facing it
    // is z = 0, and the line of sight meets it at (2, 1, 0).
    close(
      dropPosition({ position: [2, 1, 30], rotation: [0, 0, 0], fov: 35 }, frame, {
        x: 400,
        y: 225,
      }),
      [2, 1, 0],
    );
    // An orbiting camera aimed at the origin sees the origin at its centre.
    const pose = orbitToPose({ yaw: 35, pitch: 20, distance: 40 });
    close(dropPosition({ ...pose, fov: 30 }, frame, { x: 400, y: 225 }), [0, 0, 0]);
  });

  it("off centre the point stays on the plane facing the camera, and clamps to the frame", () => {
    const camera = {
      position: [0, 0, 30] as [number, number, number],
      rotation: [0, 0, 0] as [number, number, number],
      fov: 35,
    };
    const right = dropPosition(camera, frame, { x: 800, y: 225 })!;
    const half = 30 * Math.tan((17.5 * Math.PI) / 180) * (800 / 450);
    close(right, [half, 0, 0]);
    // Beyond the frame's right edge the point is the edge's.
    close(dropPosition(camera, frame, { x: 5000, y: 225 }), right);
  });

  it("a frame without size has no position", () => {
    expect(
      dropPosition(
        { position: [0, 0, 30], rotation: [0, 0, 0], fov: 35 },
        { width: 0, height: 0 },
        { x: 0, y: 0 },
      ),
    ).toBeNull();
  });

  it("a ray parallel to the plane lands at the origin", () => {
    // A field of view of almost 180° sends the corner's ray nearly along the plane.
    const p = dropPosition(
      { position: [0, 0, 30], rotation: [0, 0, 0], fov: 179.99999999 },
      frame,
      { x: 0, y: 0 },
    );
    expect(p).toEqual([0, 0, 0]);
  });
});

describe("drag anchor", () => {
  const box = { left: 100, top: 50, width: 80, height: 40 };
  it.each([
    ["centre", { x: 140, y: 70 }, box, { x: 0.5, y: 0.5 }],
    ["top-left corner", { x: 100, y: 50 }, box, { x: 0, y: 0 }],
    ["outside to the left and below: clamped", { x: 20, y: 500 }, box, { x: 0, y: 1 }],
    ["outside to the right and above: clamped", { x: 999, y: -10 }, box, { x: 1, y: 0 }],
    ["a box without width", { x: 140, y: 70 }, { ...box, width: 0 }, { x: 0.5, y: 0.5 }],
  ])("%s", (_name, pointer, b, expected) => {
    expect(dragAnchor(pointer, b)).toEqual(expected);
  });
});
