/**
 * What each gizmo handle does to the selected device while it is dragged, from the view and the
 * device as they were at the press: along an arrow's axis, along the depth axis toward or away
 * from the camera, about a ring's axis, or scaled from a corner. Pure: no scene, no store.
 */
import { type Camera, Matrix4, type Quaternion, Raycaster, Vector2, Vector3 } from "three";
import { degreesFromQuaternion, quaternionFromDegrees } from "../../../model/orbit";
import type { Device } from "../../../model/project";
import {
  angleInPlane,
  closestOnAxis,
  rotateAbout,
  rotationReference,
  scaleFromDrag,
  wrapAngle,
} from "../gizmoMath";
import { projectToScreen } from "../snapping";
import { AXES, GIZMO_SCALE, type Handle } from "./parts";

/** The live view a drag reads the pointer through: the camera and the canvas's box on the page. */
export interface GizmoView {
  camera: Camera;
  rect: { left: number; top: number; width: number; height: number };
}

export type GizmoPatch = Partial<Pick<Device, "position" | "rotation" | "scale">>;

export interface GizmoPress {
  handle: Exclude<Handle, { kind: "hub" }>;
  /** The device at the press. */
  device: Pick<Device, "position" | "rotation" | "scale">;
  /** The device group's orientation in the world (its parents' included). */
  worldQuaternion: Quaternion;
  /** The local axis the depth handle stands for now. */
  depthAxis: number | null;
  view: GizmoView;
  x: number;
  y: number;
}

/** The rotation dial as it stands: where it lies and how far the drag has turned. */
export interface Dial {
  centre: Vector3;
  /** Columns: the dial's zero direction, the direction a quarter turn on, the axis. */
  basis: Matrix4;
  scale: number;
  startAngle: number;
  /** Radians turned since the press, past a whole turn if need be. */
  total: number;
  /** The readout's place on the canvas: centred on x, its top at y. */
  readout: { x: number; y: number };
}

export interface GizmoDrag {
  label: string;
  /** The device's change for the pointer at (x, y), or null where the pointer says nothing. */
  move(x: number, y: number): GizmoPatch | null;
  /** Only a rotation has a dial. */
  dial(): Dial | null;
}

const raycaster = new Raycaster();

/** The ray under a point of the page, or null while the view has no size. */
export function rayThrough(view: GizmoView, x: number, y: number) {
  const { rect } = view;
  if (rect.width <= 0 || rect.height <= 0) return null;
  const ndc = new Vector2(
    ((x - rect.left) / rect.width) * 2 - 1,
    -((y - rect.top) / rect.height) * 2 + 1,
  );
  raycaster.setFromCamera(ndc, view.camera);
  return raycaster.ray;
}

/** The gizmo's size in world units at a point: a constant share of its distance to the camera. */
export function gizmoSizeAt(camera: Camera, at: Vector3): number {
  return camera.position.distanceTo(at) * GIZMO_SCALE;
}

/** The drag a press on a handle starts, or null where the handle cannot be dragged from there. */
export function gizmoDrag(press: GizmoPress): GizmoDrag | null {
  switch (press.handle.kind) {
    case "move":
      return moveAlong(press, press.handle.axis);
    case "depth":
      return moveInDepth(press);
    case "rotate":
      return rotateAbout3d(press, press.handle.axis);
    case "scale":
      return scaleFromCorner(press);
  }
}

function startOf(press: GizmoPress): Vector3 {
  return new Vector3(...press.device.position);
}

function moveAlong(press: GizmoPress, axisIndex: number): GizmoDrag | null {
  const start = startOf(press);
  const axis = AXES[axisIndex].clone().applyQuaternion(press.worldQuaternion);
  const at = (x: number, y: number) => {
    const ray = rayThrough(press.view, x, y);
    return ray ? closestOnAxis(start, axis, ray) : null;
  };
  const s0 = at(press.x, press.y);
  if (s0 === null) return null;
  return {
    label: "mover device",
    move(x, y) {
      const s = at(x, y);
      if (s === null) return null;
      const p = start.clone().addScaledVector(axis, s - s0);
      return { position: [p.x, p.y, p.z] };
    },
    dial: () => null,
  };
}

/** Up on the screen moves away from the camera; the distance follows the gizmo's size on screen. */
function moveInDepth(press: GizmoPress): GizmoDrag {
  const { camera, rect } = press.view;
  const start = startOf(press);
  const axis = AXES[press.depthAxis ?? 2].clone().applyQuaternion(press.worldQuaternion);
  const size = gizmoSizeAt(camera, start);
  const right = new Vector3().setFromMatrixColumn(camera.matrixWorld, 0);
  const a = projectToScreen(start, camera, rect.width, rect.height);
  const b = projectToScreen(
    start.clone().addScaledVector(right, size),
    camera,
    rect.width,
    rect.height,
  );
  const unitsPerPx = size / Math.max(1e-6, Math.hypot(b.x - a.x, b.y - a.y));
  const sign = axis.dot(camera.position.clone().sub(start)) > 0 ? -1 : 1;
  return {
    label: "mover device",
    move(_x, y) {
      const p = start.clone().addScaledVector(axis, (press.y - y) * unitsPerPx * sign);
      return { position: [p.x, p.y, p.z] };
    },
    dial: () => null,
  };
}

function rotateAbout3d(press: GizmoPress, axisIndex: number): GizmoDrag {
  const { camera, rect } = press.view;
  const start = startOf(press);
  const startQuat = quaternionFromDegrees(press.device.rotation);
  const axis = AXES[axisIndex].clone().applyQuaternion(press.worldQuaternion).normalize();
  const size = gizmoSizeAt(camera, start);
  const planeAngle = (x: number, y: number) => {
    const ray = rayThrough(press.view, x, y);
    if (!ray) return null;
    const denom = axis.dot(ray.direction);
    if (Math.abs(denom) < 0.2) return null;
    const t = axis.dot(start.clone().sub(ray.origin)) / denom;
    if (!(t > 0)) return null;
    return angleInPlane(ray.at(t, new Vector3()), start, axis);
  };
  let last = planeAngle(press.x, press.y);
  const startAngle = last ?? 0;
  let total = 0;
  let lx = press.x;
  let ly = press.y;
  const ref = rotationReference(axis);
  const basis = new Matrix4().makeBasis(ref, new Vector3().crossVectors(axis, ref), axis);
  // The readout sits above the dial, or below it where there is no room above.
  const up = new Vector3().setFromMatrixColumn(camera.matrixWorld, 1);
  const top = projectToScreen(
    start.clone().addScaledVector(up, size * 0.62),
    camera,
    rect.width,
    rect.height,
  );
  const bottom = projectToScreen(
    start.clone().addScaledVector(up, -size * 0.62),
    camera,
    rect.width,
    rect.height,
  );
  const readout = { x: top.x, y: top.y - 5 >= 30 ? top.y - 5 - 20 : bottom.y + 5 };
  return {
    label: "girar device",
    move(x, y) {
      const angle = last === null ? null : planeAngle(x, y);
      if (angle !== null && last !== null) {
        total += wrapAngle(angle - last);
        last = angle;
      } else {
        // Seen edge-on: follow the pointer along the ring's tangent on screen.
        last = null;
        const toCamera = camera.position.clone().sub(start).normalize();
        const tangent = new Vector3().crossVectors(axis, toCamera).normalize();
        const a = projectToScreen(start, camera, rect.width, rect.height);
        const b = projectToScreen(
          start.clone().addScaledVector(tangent, 0.63 * size),
          camera,
          rect.width,
          rect.height,
        );
        const tx = b.x - a.x;
        const ty = b.y - a.y;
        const radius = Math.hypot(tx, ty);
        if (radius > 1e-3) total += ((x - lx) * (tx / radius) + (y - ly) * (ty / radius)) / radius;
      }
      lx = x;
      ly = y;
      return { rotation: degreesFromQuaternion(rotateAbout(startQuat, axis, total)) };
    },
    dial: () => ({ centre: start, basis, scale: size, startAngle, total, readout }),
  };
}

/** The scale follows the pointer's distance from the device's centre on screen. */
function scaleFromCorner(press: GizmoPress): GizmoDrag | null {
  const { camera, rect } = press.view;
  const centre = projectToScreen(startOf(press), camera, rect.width, rect.height);
  const distance = (x: number, y: number) =>
    Math.hypot(x - rect.left - centre.x, y - rect.top - centre.y);
  const pressDistance = distance(press.x, press.y);
  if (pressDistance < 4) return null;
  const startScale = press.device.scale;
  return {
    label: "escalar device",
    move: (x, y) => ({ scale: scaleFromDrag(startScale, pressDistance, distance(x, y)) }),
    dial: () => null,
  };
}
