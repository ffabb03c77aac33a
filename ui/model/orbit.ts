/**
 * Camera orbit maths. The project keeps its camera as a free position and X-Y-Z Euler
 * rotation in degrees; the viewport and the presets think in yaw, pitch and distance about
 * a pivot. These are pure functions of numbers (three.js math classes only).
 */
import { Euler, MathUtils, Matrix4, Quaternion, Vector3 } from "three";
import type { EulerDegrees, Vec3 } from "./project";

export interface OrbitPose {
  /** Degrees; 0 on the +Z axis, 90 on the +X axis. */
  yaw: number;
  /** Degrees; positive above the horizontal plane. */
  pitch: number;
  distance: number;
}

export interface CameraPose {
  position: Vec3;
  rotation: EulerDegrees;
}

export const MAX_PITCH = 85;
export const MIN_ORBIT_DISTANCE = 0.1;
/** The dolly never brings the camera closer than this to the pivot. */
export const MIN_DOLLY_DISTANCE = 2;
export const DEFAULT_ORBIT: Readonly<OrbitPose> = { yaw: 0, pitch: 0, distance: 38 };

const ORIGIN: Vec3 = [0, 0, 0];
const WORLD_UP = new Vector3(0, 1, 0);

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const vec = (v: readonly number[]) => new Vector3(v[0], v[1], v[2]);
const toVec3 = (v: Vector3): Vec3 => [v.x, v.y, v.z];

/** Orientation of a camera at `position` looking at `target`, world +Y up. */
export function lookAt(position: readonly number[], target: readonly number[]): Quaternion {
  const m = new Matrix4().lookAt(vec(position), vec(target), WORLD_UP);
  return new Quaternion().setFromRotationMatrix(m);
}

export function quaternionFromDegrees(rotation: readonly number[]): Quaternion {
  return new Quaternion().setFromEuler(
    new Euler(
      MathUtils.degToRad(rotation[0]),
      MathUtils.degToRad(rotation[1]),
      MathUtils.degToRad(rotation[2]),
      "XYZ",
    ),
  );
}

export function degreesFromQuaternion(q: Quaternion): EulerDegrees {
  const e = new Euler().setFromQuaternion(q, "XYZ");
  return [MathUtils.radToDeg(e.x), MathUtils.radToDeg(e.y), MathUtils.radToDeg(e.z)];
}

/** A camera on the orbit, looking at the origin. */
export function orbitToPose(orbit: OrbitPose, maxPitch = MAX_PITCH): CameraPose {
  const y = MathUtils.degToRad(orbit.yaw);
  const p = MathUtils.degToRad(clamp(orbit.pitch, -maxPitch, maxPitch));
  const d = Math.max(orbit.distance, MIN_ORBIT_DISTANCE);
  const position: Vec3 = [
    d * Math.cos(p) * Math.sin(y),
    d * Math.sin(p),
    d * Math.cos(p) * Math.cos(y),
  ];
  return { position, rotation: degreesFromQuaternion(lookAt(position, ORIGIN)) };
}

/** Orbit pose of a camera standing at `offset` from the pivot. */
export function poseToOrbit(offset: readonly number[]): OrbitPose {
  const r = Math.hypot(offset[0], offset[1], offset[2]) || 1;
  return {
    yaw: MathUtils.radToDeg(Math.atan2(offset[0], offset[2])),
    pitch: MathUtils.radToDeg(Math.asin(clamp(offset[1] / r, -1, 1))),
    distance: r,
  };
}

/**
 * Turns the camera about the pivot by yaw and pitch degrees. How the camera is aimed
 * relative to the pivot is kept, so one aimed beside it stays aimed beside it; a camera
 * already steeper than the pitch limit is not snapped back.
 */
export function orbitAround(
  position: readonly number[],
  rotation: readonly number[],
  dYaw: number,
  dPitch: number,
  pivot: readonly number[] = ORIGIN,
): CameraPose {
  const piv = vec(pivot);
  const o = poseToOrbit(toVec3(vec(position).sub(piv)));
  const limit = Math.max(MAX_PITCH, Math.abs(o.pitch));
  const c = orbitToPose(
    { yaw: o.yaw + dYaw, pitch: clamp(o.pitch + dPitch, -limit, limit), distance: o.distance },
    limit,
  );
  const offset = lookAt(position, pivot).invert().multiply(quaternionFromDegrees(rotation));
  const newPosition = toVec3(vec(c.position).add(piv));
  const orientation = lookAt(newPosition, pivot).multiply(offset);
  return { position: newPosition, rotation: degreesFromQuaternion(orientation) };
}

/**
 * Slides the camera in its screen plane so the scene at the pivot's depth follows a pointer
 * that moved dx, dy pixels (y grows downward).
 */
export function panCamera(
  position: readonly number[],
  rotation: readonly number[],
  fov: number,
  viewportHeight: number,
  dx: number,
  dy: number,
  pivot: readonly number[] = ORIGIN,
): { position: Vec3 } {
  const pos = vec(position);
  const distance = Math.max(pos.distanceTo(vec(pivot)), MIN_ORBIT_DISTANCE);
  const u = (2 * distance * Math.tan(MathUtils.degToRad(fov) / 2)) / Math.max(viewportHeight, 1);
  const q = quaternionFromDegrees(rotation);
  const right = new Vector3(1, 0, 0).applyQuaternion(q);
  const up = new Vector3(0, 1, 0).applyQuaternion(q);
  pos.addScaledVector(right, -dx * u).addScaledVector(up, dy * u);
  return { position: toVec3(pos) };
}

/**
 * Moves the camera along its view direction by `amount` times its distance to the pivot,
 * at most half that distance per call, and never closer than 2 units to the pivot.
 */
export function dollyCamera(
  position: readonly number[],
  rotation: readonly number[],
  amount: number,
  pivot: readonly number[] = ORIGIN,
): { position: Vec3 } {
  const pos = vec(position);
  const piv = vec(pivot);
  const forward = new Vector3(0, 0, -1).applyQuaternion(quaternionFromDegrees(rotation));
  const r = pos.distanceTo(piv);
  const step = clamp(amount * r, -0.5 * r, 0.5 * r);
  const candidate = pos.clone().addScaledVector(forward, step);
  if (candidate.distanceTo(piv) < MIN_DOLLY_DISTANCE) return { position: toVec3(pos) };
  return { position: toVec3(candidate) };
}

/**
 * Moves the camera along the line of sight through a point of the frame (`ndc`, each axis
 * −1 … 1, y up) by `amount` times the distance, along that line, to the pivot's depth, at
 * most half of it per call. What sits under the pointer stays under it, as a wheel zoom
 * towards the pointer should. The camera never comes closer than 2 units to the pivot's depth.
 */
export function dollyTowards(
  position: readonly number[],
  rotation: readonly number[],
  fov: number,
  aspect: number,
  ndc: readonly [number, number],
  amount: number,
  pivot: readonly number[] = ORIGIN,
): { position: Vec3 } {
  const pos = vec(position);
  const q = quaternionFromDegrees(rotation);
  const forward = new Vector3(0, 0, -1).applyQuaternion(q);
  const tan = Math.tan(MathUtils.degToRad(fov) / 2);
  const x = clamp(ndc[0], -1, 1) * tan * aspect;
  const y = clamp(ndc[1], -1, 1) * tan;
  const ray = new Vector3(x, y, -1).normalize().applyQuaternion(q);
  const depth = vec(pivot).sub(pos).dot(forward);
  // A pivot behind the camera gives no depth to aim at: the plain dolly does.
  if (!(depth > MIN_DOLLY_DISTANCE)) return dollyCamera(position, rotation, amount, pivot);
  const along = depth / ray.dot(forward);
  const step = clamp(amount * along, -0.5 * along, 0.5 * along);
  if (depth - step * ray.dot(forward) < MIN_DOLLY_DISTANCE) return { position: toVec3(pos) };
  return { position: toVec3(pos.addScaledVector(ray, step)) };
}
