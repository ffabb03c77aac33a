import { type Camera, Vector3 } from "three";

export const SNAP_PX = 8;
export const CLICK_TOLERANCE_PX = 4;

/** Screen position in CSS pixels of a world point, y downward. */
export function projectToScreen(p: Vector3, camera: Camera, width: number, height: number) {
  const v = p.clone().project(camera);
  return { x: ((v.x + 1) / 2) * width, y: ((1 - v.y) / 2) * height };
}

/**
 * Moves a world position onto the frame's centre lines when its projection
 * lies within 8 px of them: first horizontally along the camera's right axis,
 * then vertically along its up axis.
 */
export function centreSnap(p: Vector3, camera: Camera, width: number, height: number): Vector3 {
  const out = p.clone();
  camera.updateMatrixWorld();
  const right = new Vector3().setFromMatrixColumn(camera.matrixWorld, 0).normalize();
  const up = new Vector3().setFromMatrixColumn(camera.matrixWorld, 1).normalize();
  const axes: Array<[Vector3, "x" | "y", number]> = [
    [right, "x", width / 2],
    [up, "y", height / 2],
  ];
  for (const [axis, k, centre] of axes) {
    const s = projectToScreen(out, camera, width, height)[k];
    if (!(Math.abs(s - centre) < SNAP_PX)) continue;
    const d = projectToScreen(out.clone().add(axis), camera, width, height)[k] - s;
    if (Math.abs(d) > 0.001) out.addScaledVector(axis, (centre - s) / d);
  }
  return out;
}

/** With Shift held, keeps only the dominant screen axis of a movement. */
export function lockToDominantAxis(dx: number, dy: number): [number, number] {
  return Math.abs(dx) >= Math.abs(dy) ? [dx, 0] : [0, dy];
}
