/**
 * Poses the gizmo's parts for one frame: on the selected device, at a constant size on screen,
 * with the depth handle standing for the local axis that points at the camera, and the box's
 * corners at the device's measured extent.
 */
import {
  type Box3,
  type BufferGeometry,
  type Camera,
  CircleGeometry,
  type Mesh,
  type MeshBasicMaterial,
  type Object3D,
  Quaternion,
  Vector3,
} from "three";
import { depthAxis } from "../gizmoMath";
import { projectToScreen } from "../snapping";
import type { Dial } from "./drags";
import { AXES, AXIS_COLORS, boxEdges, GIZMO_SCALE, handleKey, HOVER, type Parts } from "./parts";

/** What one frame's pose keeps for the next. */
export interface PoseMemory {
  /** The depth axis shown, kept while it still points nearly at the camera. */
  depthAxis: number | null;
  /** The extent the box outline was built for. */
  box: Box3 | null;
}

export interface PoseInput {
  /** The selected device's group; null hides the gizmo. */
  group: Object3D | null;
  /** The device's extent in its group's frame, once measured. */
  box: Box3 | null;
  camera: Camera;
  size: { width: number; height: number };
  /** A rotation is being dragged: the dial shows instead of the handles. */
  rotating: boolean;
  hover: string | null;
}

const DEPTH_KEY = handleKey({ kind: "depth" });

export function poseGizmo(parts: Parts, input: PoseInput, memory: PoseMemory): void {
  const { group, camera, size } = input;
  parts.root.visible = !!group && !input.rotating;
  parts.box.visible = !!group;
  parts.dial.visible = !!group && input.rotating;
  if (!group) return;
  group.updateWorldMatrix(true, false);
  const pos = new Vector3();
  const quat = new Quaternion();
  const scl = new Vector3();
  group.matrixWorld.decompose(pos, quat, scl);
  const dist = camera.position.distanceTo(pos);
  const gizmoSize = dist * GIZMO_SCALE;
  parts.root.position.copy(pos);
  parts.root.quaternion.copy(quat);
  parts.root.scale.setScalar(gizmoSize);

  // Depth axis: the local axis most aligned with the view, with hysteresis.
  const view = new Vector3();
  camera.getWorldDirection(view);
  const world = AXES.map((a) => a.clone().applyQuaternion(quat));
  memory.depthAxis = depthAxis(
    world.map((a) => a.dot(view)),
    memory.depthAxis,
  );
  parts.arrows.forEach((a, i) => (a.visible = i !== memory.depthAxis));
  parts.depth.visible = memory.depthAxis !== null;
  if (memory.depthAxis !== null) {
    const k = memory.depthAxis;
    (parts.depth.children[0] as Mesh<BufferGeometry, MeshBasicMaterial>).material.color.set(
      input.hover === DEPTH_KEY ? HOVER : AXIS_COLORS[k],
    );
    // Offset on screen away from the two other arrows, to the right when they cancel.
    let sx = 0;
    let sy = 0;
    const origin = projectToScreen(pos, camera, size.width, size.height);
    for (let i = 0; i < 3; i++) {
      if (i === k) continue;
      const s = projectToScreen(pos.clone().add(world[i]), camera, size.width, size.height);
      sx += s.x - origin.x;
      sy += s.y - origin.y;
    }
    const right = new Vector3().setFromMatrixColumn(camera.matrixWorld, 0);
    const up = new Vector3().setFromMatrixColumn(camera.matrixWorld, 1);
    let dir = new Vector3(-sx, sy, 0);
    if (dir.lengthSq() < 1e-6) dir = new Vector3(1, 0, 0);
    dir.normalize();
    const offsetWorld = right
      .multiplyScalar(dir.x)
      .add(up.multiplyScalar(dir.y))
      .multiplyScalar(0.42 * gizmoSize);
    const inverse = quat.clone().invert();
    parts.depth.position.copy(offsetWorld.applyQuaternion(inverse).divideScalar(gizmoSize));
    parts.depth.quaternion.copy(inverse.multiply(camera.quaternion));
  }

  // Bounding box with constant-size corners.
  const lb = input.box;
  if (lb && memory.box !== lb) {
    memory.box = lb;
    const edges = boxEdges(lb);
    const pts: Vector3[] = [];
    for (let i = 0; i < edges.length; i += 3)
      pts.push(new Vector3(edges[i], edges[i + 1], edges[i + 2]));
    parts.boxLines.geometry.setFromPoints(pts);
    // Culling keeps whatever bounds were measured before; the box has just changed.
    parts.boxLines.geometry.computeBoundingSphere();
  }
  parts.box.matrixAutoUpdate = false;
  parts.box.matrix.copy(group.matrixWorld);
  parts.box.matrixWorldNeedsUpdate = true;
  if (lb) {
    const s = scl.x || 1;
    parts.corners.forEach((c, i) => {
      c.position.set(
        i & 4 ? lb.max.x : lb.min.x,
        i & 2 ? lb.max.y : lb.min.y,
        i & 1 ? lb.max.z : lb.min.z,
      );
      c.scale.setScalar((dist * 0.008) / s);
    });
  }
}

const DIAL_STEPS = 96;

/** Lays the dial on the rotation's plane and fills the sector turned so far. */
export function poseDial(parts: Parts, dial: Dial): void {
  parts.dial.position.copy(dial.centre);
  parts.dial.quaternion.setFromRotationMatrix(dial.basis);
  parts.dial.scale.setScalar(dial.scale);
  const { total, startAngle } = dial;
  const steps = Math.round((Math.abs(total) / (2 * Math.PI)) * DIAL_STEPS);
  const len = (Math.sign(total) * steps * 2 * Math.PI) / DIAL_STEPS;
  parts.dialSector.geometry.dispose();
  parts.dialSector.geometry = new CircleGeometry(
    0.62,
    Math.max(1, steps),
    total < 0 ? startAngle + len : startAngle,
    Math.abs(len),
  );
  const at = startAngle + total;
  parts.dialNeedle.position.set(0.31 * Math.cos(at), 0.31 * Math.sin(at), 0);
  parts.dialNeedle.rotation.set(0, 0, at - Math.PI / 2);
  parts.dialBall.position.set(0.62 * Math.cos(at), 0.62 * Math.sin(at), 0);
}
