import { describe, expect, it } from "vitest";
import { MathUtils, PerspectiveCamera, Vector3 } from "three";
import {
  alignedPosition,
  bodyCorners,
  projectedSpan,
  type AlignAxis,
  type AlignMode,
  type AlignScene,
} from "./alignment";
import { orbitToPose } from "./orbit";

// A turned, shrunk phone seen from above and to the side, framed for a tall output.
const pose = orbitToPose({ yaw: 25, pitch: 12, distance: 38 });
const scene: AlignScene = {
  camera: { ...pose, fov: 30 },
  device: { position: [3, -2, 1], rotation: [20, 35, -10], scale: 0.7 },
  body: { width: 7.285, height: 15.009, depth: 1.318 },
  output: { width: 1080, height: 1920 },
};

const forward = new Vector3(...pose.position).normalize();
const depth = (p: readonly number[]) =>
  new Vector3(...p).sub(new Vector3(...pose.position)).dot(forward);

/** Where three.js itself draws the box, as an independent check of the projection. */
function pixelSpan(s: AlignScene, axis: AlignAxis) {
  const cam = new PerspectiveCamera(s.camera.fov, s.output.width / s.output.height, 0.1, 500);
  cam.position.set(...s.camera.position);
  const r = s.camera.rotation.map(MathUtils.degToRad);
  cam.rotation.set(r[0], r[1], r[2], "XYZ");
  cam.updateMatrixWorld();
  const px = bodyCorners(s).map((c: Vector3) => {
    const ndc = c.clone().project(cam);
    return axis === "x" ? ((ndc.x + 1) / 2) * s.output.width : ((1 - ndc.y) / 2) * s.output.height;
  });
  return { min: Math.min(...px), max: Math.max(...px) };
}

describe("alignedPosition", () => {
  it("projects the body box as three.js draws it", () => {
    for (const axis of ["x", "y"] as const)
      expect(projectedSpan(scene, axis)).toEqual({
        min: expect.closeTo(pixelSpan(scene, axis).min, 6),
        max: expect.closeTo(pixelSpan(scene, axis).max, 6),
      });
  });

  // One linear step, measured at the device's centre: corners nearer or farther than the centre
  // move a little more or less, so one press lands near the line and each further press nearer.
  it.each<[string, AlignAxis, AlignMode, (s: { min: number; max: number }) => number, number]>([
    ["Topo: the top of the box on the top edge", "y", 0, (s) => s.min, 0],
    ["Base: the bottom on the bottom edge", "y", 1, (s) => s.max, 1920],
    ["Centro: centred across", "x", 0.5, (s) => (s.min + s.max) / 2, 540],
    ["Esquerda: the left side on the left edge", "x", 0, (s) => s.min, 0],
  ])("%s", (_name, axis, mode, measure, want) => {
    const before = Math.abs(measure(pixelSpan(scene, axis)) - want);
    expect(before).toBeGreaterThan(100);
    let s = scene;
    const misses: number[] = [];
    for (let press = 0; press < 4; press++) {
      const position = alignedPosition(s, axis, mode)!;
      // The device slides in the camera's picture plane: its depth from the camera stays.
      expect(depth(position)).toBeCloseTo(depth(s.device.position), 6);
      s = { ...s, device: { ...s.device, position } };
      misses.push(Math.abs(measure(pixelSpan(s, axis)) - want));
    }
    expect(misses[0]).toBeLessThan(before * 0.1);
    expect(misses[3]).toBeLessThan(0.5);
  });

  it("leaves a device alone when moving it cannot shift its picture", () => {
    const far = {
      ...scene,
      device: { ...scene.device, position: [0, 0, -1e12] as [number, number, number] },
    };
    expect(alignedPosition(far, "y", 0)).toBeNull();
    expect(alignedPosition(far, "x", 0.5)).toBeNull();
  });
});
