import { Quaternion, type Ray, Vector3 } from "three";

/**
 * Parameter s along the line (origin, axis) of its closest approach to a ray;
 * null when the two are parallel.
 */
export function closestOnAxis(origin: Vector3, axis: Vector3, ray: Ray): number | null {
  const a = axis.clone().normalize();
  const d = ray.direction.clone().normalize();
  const w0 = origin.clone().sub(ray.origin);
  const b = a.dot(d);
  const denom = 1 - b * b;
  if (Math.abs(denom) < 1e-4) return null;
  const dd = a.dot(w0);
  const e = d.dot(w0);
  return (b * e - dd) / denom;
}

/** The zero direction of a rotation dial about `axis`: built from world X when the axis is near vertical, else world Y. */
export function rotationReference(axis: Vector3): Vector3 {
  const a = axis.clone().normalize();
  const base = Math.abs(a.y) > 0.9 ? new Vector3(1, 0, 0) : new Vector3(0, 1, 0);
  return base.sub(a.clone().multiplyScalar(base.dot(a))).normalize();
}

/** Angle of a point about `axis` through `centre`, measured from the reference toward axis × reference. */
export function angleInPlane(point: Vector3, centre: Vector3, axis: Vector3): number {
  const a = axis.clone().normalize();
  const ref = rotationReference(a);
  const side = new Vector3().crossVectors(a, ref);
  const v = point.clone().sub(centre);
  return Math.atan2(v.dot(side), v.dot(ref));
}

/** Wraps an angle change into −π … π. */
export function wrapAngle(a: number): number {
  let x = a;
  while (x > Math.PI) x -= 2 * Math.PI;
  while (x < -Math.PI) x += 2 * Math.PI;
  return x;
}

/** The orientation at the press turned by `angle` about a world axis. */
export function rotateAbout(start: Quaternion, axis: Vector3, angle: number): Quaternion {
  return new Quaternion().setFromAxisAngle(axis.clone().normalize(), angle).multiply(start);
}

export const SCALE_MIN = 0.05;
export const SCALE_MAX = 20;

export function scaleFromDrag(startScale: number, pressDistance: number, distance: number): number {
  const s = (startScale * distance) / pressDistance;
  return Math.min(SCALE_MAX, Math.max(SCALE_MIN, Number.isFinite(s) ? s : startScale));
}

/** Which local axis is the depth axis, with hysteresis: shows above 0.94, stays until 0.92. */
export function depthAxis(cosines: readonly number[], current: number | null): number | null {
  if (current !== null && Math.abs(cosines[current]) > 0.92) return current;
  let best: number | null = null;
  for (let i = 0; i < 3; i++)
    if (
      Math.abs(cosines[i]) > 0.94 &&
      (best === null || Math.abs(cosines[i]) > Math.abs(cosines[best]))
    )
      best = i;
  return best;
}
