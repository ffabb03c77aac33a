/**
 * Arranging devices in the scene: a camera pose that shows every visible device, a free spot
 * beside the others for a new device, and names that tell devices of one model apart. Pure
 * functions of the records (three.js math classes only).
 */
import { MathUtils, Vector3 } from "three";
import { findDeviceModel } from "./catalog";
import { MIN_ORBIT_DISTANCE, quaternionFromDegrees } from "./orbit";
import type { Camera, Device, Vec3 } from "./project";

/** Share of the frame's width and height the framed devices may fill. */
export const FRAME_FILL = 0.8;
/** Gap between a new device and its neighbour, as a share of the larger body width. */
const SPOT_GAP = 0.25;

/** Radius of the sphere that holds the device's body in any orientation, in scene units. */
export function deviceRadius(device: Pick<Device, "modelId" | "scale">): number {
  const body = findDeviceModel(device.modelId)?.body;
  const size = body ? Math.hypot(body.width, body.height, body.depth) : 20;
  const scale = Number.isFinite(device.scale) && device.scale > 0 ? device.scale : 1;
  return (size / 2) * scale;
}

const finiteVec = (v: readonly number[]) => v.length === 3 && v.every(Number.isFinite);

/**
 * Where the camera must stand, keeping its orientation and field of view, so every visible
 * device fits inside `FRAME_FILL` of a frame of aspect `aspect` (width / height), centred.
 * Null when no visible device has a usable position.
 */
export function frameAllPose(
  camera: Pick<Camera, "position" | "rotation" | "fov">,
  devices: readonly Device[],
  aspect: number,
): { position: Vec3 } | null {
  const spheres = devices
    .filter((d) => d.visible !== false && finiteVec(d.position))
    .map((d) => ({ centre: new Vector3(...d.position), radius: deviceRadius(d) }));
  if (spheres.length === 0 || !finiteVec(camera.rotation)) return null;
  const q = quaternionFromDegrees(camera.rotation);
  const right = new Vector3(1, 0, 0).applyQuaternion(q);
  const up = new Vector3(0, 1, 0).applyQuaternion(q);
  const forward = new Vector3(0, 0, -1).applyQuaternion(q);

  // The spheres' extent along each camera axis; the camera aims at the middle of it.
  const span = (axis: Vector3) => {
    let lo = Infinity;
    let hi = -Infinity;
    for (const s of spheres) {
      const c = s.centre.dot(axis);
      lo = Math.min(lo, c - s.radius);
      hi = Math.max(hi, c + s.radius);
    }
    return (lo + hi) / 2;
  };
  const target = new Vector3()
    .addScaledVector(right, span(right))
    .addScaledVector(up, span(up))
    .addScaledVector(forward, span(forward));

  const halfV = MathUtils.degToRad(MathUtils.clamp(camera.fov, 1, 170)) / 2;
  const tanV = Math.tan(halfV) * FRAME_FILL;
  const tanH = Math.tan(halfV) * Math.max(aspect, 0.01) * FRAME_FILL;
  let distance = MIN_ORBIT_DISTANCE;
  for (const s of spheres) {
    const offset = s.centre.clone().sub(target);
    // Nearer the camera than the target counts positive: it needs the camera further back.
    const nearer = -offset.dot(forward);
    const x = Math.abs(offset.dot(right)) + s.radius;
    const y = Math.abs(offset.dot(up)) + s.radius;
    distance = Math.max(distance, nearer + x / tanH, nearer + y / tanV, nearer + s.radius * 2);
  }
  const position = target.addScaledVector(forward, -distance);
  return { position: [position.x, position.y, position.z] };
}

/**
 * A place for a new device of `modelId` at `scale` beside the devices already there: to the
 * right of the rightmost one (seen along world X), on its height and depth, with a small gap.
 * The origin when the scene is empty.
 */
export function freeSpot(devices: readonly Device[], modelId: string, scale: number): Vec3 {
  const placed = devices.filter((d) => finiteVec(d.position));
  if (placed.length === 0) return [0, 0, 0];
  const halfWidth = (d: Pick<Device, "modelId" | "scale">) => {
    const body = findDeviceModel(d.modelId)?.body;
    const s = Number.isFinite(d.scale) && d.scale > 0 ? d.scale : 1;
    return ((body ? Math.max(body.width, body.depth) : 10) / 2) * s;
  };
  let edge = placed[0];
  for (const d of placed)
    if (d.position[0] + halfWidth(d) > edge.position[0] + halfWidth(edge)) edge = d;
  const mine = halfWidth({ modelId, scale });
  const gap = SPOT_GAP * 2 * Math.max(mine, halfWidth(edge));
  return [edge.position[0] + halfWidth(edge) + gap + mine, edge.position[1], edge.position[2]];
}

/**
 * `base`, or, when a device already carries it, `base` followed by the first free number from
 * 2 ("iPhone 17 Pro 2").
 */
export function uniqueDeviceName(devices: readonly Pick<Device, "name">[], base: string): string {
  const taken = new Set(devices.map((d) => d.name));
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) {
    const name = `${base} ${n}`;
    if (!taken.has(name)) return name;
  }
}

/**
 * The name a copy gets: the name without its trailing number, numbered anew, so copies of
 * "iPhone 17 Pro 2" become "iPhone 17 Pro 3" rather than "iPhone 17 Pro 2 2".
 */
export function copyName(devices: readonly Pick<Device, "name">[], name: string): string {
  const stem = name.replace(/ \d+$/, "");
  return uniqueDeviceName(devices, stem.length > 0 ? stem : name);
}
