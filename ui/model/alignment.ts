/**
 * Aligning a device with an edge or the middle of the output frame: its body box is projected
 * through the camera, and the device slides along the camera's own right or up vector until
 * the projected box meets the wanted line. Pure maths (three.js math classes only).
 */
import { MathUtils, Quaternion, Vector3 } from "three";
import { quaternionFromDegrees } from "./orbit";
import type { Camera, Device, Vec3 } from "./project";
import type { DeviceModel } from "./catalog";

export type AlignAxis = "x" | "y";
/** 0: left or top edge; 0.5: the middle; 1: right or bottom edge. */
export type AlignMode = 0 | 0.5 | 1;

export interface AlignScene {
  camera: Pick<Camera, "position" | "rotation" | "fov">;
  device: Pick<Device, "position" | "rotation" | "scale">;
  body: Pick<DeviceModel["body"], "width" | "height" | "depth">;
  /** Output frame size in pixels. */
  output: { width: number; height: number };
}

/** A shift smaller than this (pixels per unit) cannot be undone by moving the device. */
const MIN_PIXELS_PER_UNIT = 0.000001;

interface Projector {
  /** Output pixels of a world point: x to the right, y downward. */
  project(point: Vector3): { x: number; y: number };
  right: Vector3;
  up: Vector3;
}

function projector(scene: AlignScene): Projector {
  const { camera, output } = scene;
  const q = quaternionFromDegrees(camera.rotation);
  const inverse = new Quaternion().copy(q).invert();
  const eye = new Vector3(...camera.position);
  const tanHalf = Math.tan(MathUtils.degToRad(camera.fov) / 2);
  const aspect = output.width / output.height;
  const local = new Vector3();
  return {
    project(point) {
      local.copy(point).sub(eye).applyQuaternion(inverse);
      const depth = -local.z;
      const ndcX = local.x / (depth * tanHalf * aspect);
      const ndcY = local.y / (depth * tanHalf);
      return { x: ((ndcX + 1) / 2) * output.width, y: ((1 - ndcY) / 2) * output.height };
    },
    right: new Vector3(1, 0, 0).applyQuaternion(q),
    up: new Vector3(0, 1, 0).applyQuaternion(q),
  };
}

/** The eight corners of the device's body box in the world. */
export function bodyCorners(scene: Pick<AlignScene, "device" | "body">): Vector3[] {
  const { device, body } = scene;
  const half = [body.width, body.height, body.depth].map((v) => (v * device.scale) / 2);
  const turn = quaternionFromDegrees(device.rotation);
  const at = new Vector3(...device.position);
  const corners: Vector3[] = [];
  for (const sx of [-1, 1])
    for (const sy of [-1, 1])
      for (const sz of [-1, 1])
        corners.push(
          new Vector3(sx * half[0], sy * half[1], sz * half[2]).applyQuaternion(turn).add(at),
        );
  return corners;
}

/** Smallest and largest output pixel of the projected body box along one axis. */
export function projectedSpan(scene: AlignScene, axis: AlignAxis): { min: number; max: number } {
  const { project } = projector(scene);
  let min = Infinity;
  let max = -Infinity;
  for (const corner of bodyCorners(scene)) {
    const v = project(corner)[axis];
    min = Math.min(min, v);
    max = Math.max(max, v);
  }
  return { min, max };
}

/**
 * The device position that puts its projected box on the frame's edge (mode 0 or 1) or centres
 * it (0.5) along one axis; null when moving the device cannot shift its picture (seen edge-on or
 * too far away).
 */
export function alignedPosition(scene: AlignScene, axis: AlignAxis, mode: AlignMode): Vec3 | null {
  const { project, right, up } = projector(scene);
  const { min, max } = projectedSpan(scene, axis);
  const size = axis === "x" ? scene.output.width : scene.output.height;
  const target = size * mode;
  const current = mode === 0 ? min : mode === 1 ? max : (min + max) / 2;

  const along = axis === "x" ? right : up;
  const at = new Vector3(...scene.device.position);
  const perUnit = project(at.clone().add(along))[axis] - project(at)[axis];
  if (!(Math.abs(perUnit) >= MIN_PIXELS_PER_UNIT)) return null;
  const moved = at.addScaledVector(along, (target - current) / perUnit);
  return [moved.x, moved.y, moved.z];
}
