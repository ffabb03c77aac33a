/* eslint-disable react-hooks/immutability -- three.js objects are imperative; the gizmo owns and poses them. */
import { useFrame, useThree, type ThreeEvent } from "@react-three/fiber";
import { useEditorStore } from "../../bindings/stores";
import { useEffect, useMemo, useRef, useState } from "react";
import {
  Box3,
  BoxGeometry,
  BufferGeometry,
  CircleGeometry,
  Color,
  ConeGeometry,
  CylinderGeometry,
  Group,
  Line,
  LineBasicMaterial,
  LineSegments,
  Matrix4,
  Mesh,
  MeshBasicMaterial,
  type Object3D,
  Quaternion,
  SphereGeometry,
  TorusGeometry,
  Vector3,
} from "three";
import { degreesFromQuaternion, quaternionFromDegrees } from "../../model/orbit";
import { editorStore, type DevicePatch } from "../../model/editorStore";
import { beginGesture, type Gesture } from "../../model/edits";
import { startDrag } from "../../input/drag";
import { RenderRegistry } from "../registry";
import { deviceLocalBox } from "../scene/DeviceView";
import {
  angleInPlane,
  closestOnAxis,
  depthAxis,
  rotateAbout,
  rotationReference,
  scaleFromDrag,
  wrapAngle,
} from "./gizmoMath";
import { liveView, panMode, rayAt, sceneNow, startPlaneDrag } from "./interaction";
import { useRotationReadout } from "./overlays";
import { projectToScreen } from "./snapping";

const AXIS_COLORS = ["#F4635A", "#4CD68A", "#4C9AFF"];
const HOVER = "#FFD84D";
const HUB = "#8A8F98";
const AXES = [new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(0, 0, 1)];

function onTop(color: string, opacity = 1): MeshBasicMaterial {
  return new MeshBasicMaterial({
    color: new Color(color),
    depthTest: false,
    depthWrite: false,
    toneMapped: false,
    transparent: true,
    opacity,
  });
}

const hitMaterial = new MeshBasicMaterial({ visible: false });

/** Marks every object of a gizmo part as an editing aid and draws it last. */
function mark(o: Object3D) {
  o.traverse((c) => {
    c.userData.helper = true;
    c.userData.gizmo = true;
    c.renderOrder = 1000;
  });
  return o;
}

type Handle =
  | { kind: "move" | "rotate"; axis: number }
  | { kind: "hub" }
  | { kind: "depth" }
  | { kind: "scale"; corner: number };

function handleKey(h: Handle) {
  return JSON.stringify(h);
}

interface Parts {
  root: Group;
  arrows: Group[];
  arcs: Group[];
  hub: Group;
  depth: Group;
  box: Group;
  corners: Mesh[];
  boxLines: LineSegments;
  dial: Group;
  dialSector: Mesh;
  dialNeedle: Mesh;
  dialBall: Mesh;
  visibleMaterials: Map<string, MeshBasicMaterial[]>;
  disposables: Array<{ dispose: () => void }>;
}

function buildParts(): Parts {
  const disposables: Array<{ dispose: () => void }> = [];
  const visibleMaterials = new Map<string, MeshBasicMaterial[]>();
  const track = <T extends { dispose: () => void }>(x: T) => (disposables.push(x), x);
  const mat = (key: string, color: string, opacity = 1) => {
    const m = track(onTop(color, opacity));
    m.userData.base = color;
    const list = visibleMaterials.get(key) ?? [];
    list.push(m);
    visibleMaterials.set(key, list);
    return m;
  };
  const make = () => new Mesh() as Mesh;
  const G = () => new Group();
  const root = G();

  const arrows: Group[] = [];
  const arcs: Group[] = [];
  AXES.forEach((axis, i) => {
    const key = handleKey({ kind: "move", axis: i });
    const arrow = G();
    const ball = make();
    ball.geometry = track(new SphereGeometry(0.042, 16, 12));
    ball.material = mat(key, AXIS_COLORS[i]);
    ball.position.y = 0.63;
    const shaft = make();
    shaft.geometry = track(new CylinderGeometry(0.016, 0.016, 0.13, 12));
    shaft.material = mat(key, AXIS_COLORS[i]);
    shaft.position.y = 0.725;
    const cone = make();
    cone.geometry = track(new ConeGeometry(0.07, 0.21, 20));
    cone.material = mat(key, AXIS_COLORS[i]);
    cone.position.y = 1 - 0.105;
    const hit = make();
    hit.geometry = track(new CylinderGeometry(0.15, 0.15, 0.45, 8));
    hit.material = hitMaterial;
    hit.position.y = 0.855;
    hit.userData.handle = key;
    arrow.add(ball, shaft, cone, hit);
    // Arrows are built along +Y and turned onto their axis.
    arrow.quaternion.setFromUnitVectors(new Vector3(0, 1, 0), axis);
    arrows.push(arrow);
    root.add(arrow);

    const rkey = handleKey({ kind: "rotate", axis: i });
    const arc = G();
    const tube = make();
    tube.geometry = track(new TorusGeometry(0.63, 0.016, 8, 32, Math.PI / 2));
    tube.material = mat(rkey, AXIS_COLORS[i]);
    const arcHit = make();
    arcHit.geometry = track(new TorusGeometry(0.63, 0.085, 6, 16, Math.PI / 2));
    arcHit.material = hitMaterial;
    arcHit.userData.handle = rkey;
    arc.add(tube, arcHit);
    // A torus lies in its XY plane from +X toward +Y; turn it into the plane of the other two axes.
    if (i === 0)
      arc.quaternion.setFromRotationMatrix(new Matrix4().makeBasis(AXES[1], AXES[2], AXES[0]));
    if (i === 1)
      arc.quaternion.setFromRotationMatrix(new Matrix4().makeBasis(AXES[2], AXES[0], AXES[1]));
    arcs.push(arc);
    root.add(arc);
  });

  const hubKey = handleKey({ kind: "hub" });
  const hub = G();
  const hubBall = make();
  hubBall.geometry = track(new SphereGeometry(0.06, 16, 12));
  hubBall.material = mat(hubKey, HUB);
  const hubHit = make();
  hubHit.geometry = track(new SphereGeometry(0.15, 8, 6));
  hubHit.material = hitMaterial;
  hubHit.userData.handle = hubKey;
  hub.add(hubBall, hubHit);
  root.add(hub);

  const depthKey = handleKey({ kind: "depth" });
  const depth = G();
  const square = make();
  square.geometry = track(new BoxGeometry(0.1, 0.1, 0.025));
  square.material = mat(depthKey, AXIS_COLORS[2]);
  const squareHit = make();
  squareHit.geometry = track(new BoxGeometry(0.26, 0.26, 0.26));
  squareHit.material = hitMaterial;
  squareHit.userData.handle = depthKey;
  depth.add(square, squareHit);
  root.add(depth);

  const box = G();
  const boxLines = new LineSegments(
    track(new BufferGeometry()),
    track(
      new LineBasicMaterial({
        color: HUB,
        transparent: true,
        opacity: 0.75,
        depthTest: false,
        toneMapped: false,
      }),
    ),
  );
  // The outline only shows the box; its corners are the handles. Picking it would test a
  // geometry that has no points until the first frame measures the device (and a line's
  // pick band is a whole unit wide), so it takes no part in picking.
  boxLines.raycast = () => {};
  box.add(boxLines);
  const corners: Mesh[] = [];
  for (let c = 0; c < 8; c++) {
    const key = handleKey({ kind: "scale", corner: c });
    const cube = make();
    cube.geometry = track(new BoxGeometry(1, 1, 1));
    cube.material = mat(key, "#C9CDD4");
    const cubeHit = make();
    cubeHit.geometry = track(new BoxGeometry(3, 3, 3));
    cubeHit.material = hitMaterial;
    cubeHit.userData.handle = key;
    cube.add(cubeHit);
    corners.push(cube);
    box.add(cube);
  }

  const dial = G();
  const ring = new Line(
    track(
      new BufferGeometry().setFromPoints(
        Array.from(
          { length: 97 },
          (_, k) =>
            new Vector3(
              0.62 * Math.cos((k / 96) * 2 * Math.PI),
              0.62 * Math.sin((k / 96) * 2 * Math.PI),
              0,
            ),
        ),
      ),
    ),
    track(
      new LineBasicMaterial({
        color: "#C9CDD4",
        depthTest: false,
        toneMapped: false,
        transparent: true,
      }),
    ),
  );
  const dialSector = make();
  dialSector.geometry = track(new CircleGeometry(0.62, 96));
  dialSector.material = track(onTop("#C9CDD4", 0.22));
  (dialSector.material as MeshBasicMaterial).side = 2;
  const dialNeedle = make();
  dialNeedle.geometry = track(new CylinderGeometry(0.008, 0.008, 0.62, 6));
  dialNeedle.material = track(onTop("#F4635A"));
  const dialBall = make();
  dialBall.geometry = track(new SphereGeometry(0.055, 12, 8));
  dialBall.material = track(onTop("#FFB020"));
  dial.add(ring, dialSector, dialNeedle, dialBall);
  dial.visible = false;

  for (const o of [root, box, dial]) mark(o);
  return {
    root,
    arrows,
    arcs,
    hub,
    depth,
    box,
    corners,
    boxLines,
    dial,
    dialSector,
    dialNeedle,
    dialBall,
    visibleMaterials,
    disposables,
  };
}

function boxEdges(b: Box3): Float32Array {
  const p = (x: number, y: number, z: number) => [
    x ? b.max.x : b.min.x,
    y ? b.max.y : b.min.y,
    z ? b.max.z : b.min.z,
  ];
  const edges: number[] = [];
  for (const [a, c] of [
    [0, 1],
    [2, 3],
    [4, 5],
    [6, 7],
    [0, 2],
    [1, 3],
    [4, 6],
    [5, 7],
    [0, 4],
    [1, 5],
    [2, 6],
    [3, 7],
  ]) {
    edges.push(...p(a & 4, a & 2, a & 1), ...p(c & 4, c & 2, c & 1));
  }
  return new Float32Array(edges);
}

interface ActiveDrag {
  handle: Handle;
  rotating: boolean;
}

/** The move, rotate and scale manipulator of the selected device. */
export function Gizmo() {
  const selectedId = useEditorStore((s) => s.selectedId);
  const project = useEditorStore((s) => s.project);
  const device = selectedId ? project.devices.find((d) => d.id === selectedId) : undefined;
  const parts = useMemo(() => buildParts(), []);
  const invalidate = useThree((s) => s.invalidate);
  const [hover, setHover] = useState<string | null>(null);
  const active = useRef<ActiveDrag | null>(null);
  const depthRef = useRef<number | null>(null);
  const localBox = useRef<Box3 | null>(null);
  const boxKey = useRef<string>("");

  useEffect(() => () => parts.disposables.forEach((d) => d.dispose()), [parts]);
  useEffect(
    () => () => {
      if (active.current) editorStore.getState().setGizmoDragging(false);
    },
    [selectedId],
  );

  useEffect(() => {
    for (const [key, mats] of parts.visibleMaterials)
      for (const m of mats) m.color.set(key === hover ? HOVER : (m.userData.base as string));
    invalidate();
  }, [hover, parts, invalidate]);

  useFrame(({ camera, size }) => {
    const group = selectedId ? RenderRegistry.devices.get(selectedId) : undefined;
    const dragging = editorStore.getState().gizmoDragging;
    const show =
      !!group &&
      !!device &&
      device.visible !== false &&
      !device.locked &&
      !RenderRegistry.exporting &&
      !(dragging && !active.current);
    parts.root.visible = show && !active.current?.rotating;
    parts.box.visible = show;
    parts.dial.visible = show && !!active.current?.rotating;
    if (!show || !group) return;
    group.updateWorldMatrix(true, false);
    const pos = new Vector3();
    const quat = new Quaternion();
    const scl = new Vector3();
    group.matrixWorld.decompose(pos, quat, scl);
    const dist = camera.position.distanceTo(pos);
    const gizmoSize = dist * 0.13;
    parts.root.position.copy(pos);
    parts.root.quaternion.copy(quat);
    parts.root.scale.setScalar(gizmoSize);

    // Depth axis: the local axis most aligned with the view, with hysteresis.
    const view = new Vector3();
    camera.getWorldDirection(view);
    const world = AXES.map((a) => a.clone().applyQuaternion(quat));
    depthRef.current = depthAxis(
      world.map((a) => a.dot(view)),
      depthRef.current,
    );
    parts.arrows.forEach((a, i) => (a.visible = i !== depthRef.current));
    parts.depth.visible = depthRef.current !== null;
    if (depthRef.current !== null) {
      const k = depthRef.current;
      (parts.depth.children[0] as Mesh<BufferGeometry, MeshBasicMaterial>).material.color.set(
        hover === handleKey({ kind: "depth" }) ? HOVER : AXIS_COLORS[k],
      );
      // Offset on screen away from the two other arrows, to the right when they cancel.
      const sum = new Vector3();
      const origin = projectToScreen(pos, camera, size.width, size.height);
      for (let i = 0; i < 3; i++) {
        if (i === k) continue;
        const s = projectToScreen(pos.clone().add(world[i]), camera, size.width, size.height);
        sum.x += s.x - origin.x;
        sum.y += s.y - origin.y;
      }
      const right = new Vector3().setFromMatrixColumn(camera.matrixWorld, 0);
      const up = new Vector3().setFromMatrixColumn(camera.matrixWorld, 1);
      let dir = new Vector3(-sum.x, sum.y, 0);
      if (dir.lengthSq() < 1e-6) dir = new Vector3(1, 0, 0);
      dir.normalize();
      const offsetWorld = right
        .multiplyScalar(dir.x)
        .add(up.multiplyScalar(dir.y))
        .multiplyScalar(0.42 * gizmoSize);
      parts.depth.position.copy(
        offsetWorld.applyQuaternion(quat.clone().invert()).divideScalar(gizmoSize),
      );
      parts.depth.quaternion.copy(quat.clone().invert().multiply(camera.quaternion));
    }

    // Bounding box with constant-size corners.
    const key = `${selectedId}|${device!.modelId}|${device!.orientation}|${group.children.length}`;
    if (boxKey.current !== key || !localBox.current) {
      const b = deviceLocalBox(group);
      if (b) {
        localBox.current = b;
        boxKey.current = key;
        const edges = boxEdges(b);
        const pts: Vector3[] = [];
        for (let i = 0; i < edges.length; i += 3)
          pts.push(new Vector3(edges[i], edges[i + 1], edges[i + 2]));
        parts.boxLines.geometry.setFromPoints(pts);
        // Culling keeps whatever bounds were measured before; the box has just changed.
        parts.boxLines.geometry.computeBoundingSphere();
      }
    }
    parts.box.matrixAutoUpdate = false;
    parts.box.matrix.copy(group.matrixWorld);
    parts.box.matrixWorldNeedsUpdate = true;
    const lb = localBox.current;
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
  });

  if (!device || !selectedId) return null;

  const press = (e: ThreeEvent<PointerEvent>) => {
    const key = (e.object.userData.handle as string | undefined) ?? null;
    if (!key || e.button !== 0 || panMode()) return;
    // Hit shapes are invisible by design, so hiding the gizmo does not stop them being hit.
    if (!parts.box.visible) return;
    e.stopPropagation();
    const handle = JSON.parse(key) as Handle;
    const group = RenderRegistry.devices.get(selectedId);
    const v = liveView();
    if (!group || !v) return;
    const startDevice = sceneNow().devices.find((d) => d.id === selectedId);
    if (!startDevice) return;
    const cx = e.nativeEvent.clientX;
    const cy = e.nativeEvent.clientY;
    const store = editorStore.getState();
    const start = new Vector3(...startDevice.position);
    const startQuat = quaternionFromDegrees(startDevice.rotation);
    const worldQuat = group.getWorldQuaternion(new Quaternion());

    if (handle.kind === "hub") {
      active.current = { handle, rotating: false };
      startPlaneDrag(selectedId, [start.x, start.y, start.z], cx, cy, {
        commitAtPress: true,
        onRelease: () => (active.current = null),
      });
      return;
    }

    let onMove: ((ev: PointerEvent) => void) | null = null;
    let label = "mover device";
    // Set once the handle is known to drag; the step is recorded at the press.
    let gesture: Gesture | null = null;
    const update = (patch: DevicePatch) =>
      gesture?.apply((state) => state.updateDevice(selectedId, patch));
    if (handle.kind === "move") {
      const axis = AXES[handle.axis].clone().applyQuaternion(worldQuat);
      const ray = rayAt(cx, cy);
      const s0 = ray ? closestOnAxis(start, axis, ray.ray) : null;
      if (s0 === null) return;
      label = "mover device";
      onMove = (ev) => {
        const r = rayAt(ev.clientX, ev.clientY);
        const s = r ? closestOnAxis(start, axis, r.ray) : null;
        if (s === null) return;
        const p = start.clone().addScaledVector(axis, s - s0);
        update({ position: [p.x, p.y, p.z] });
      };
    } else if (handle.kind === "depth") {
      const k = depthRef.current ?? 2;
      const axis = AXES[k].clone().applyQuaternion(worldQuat);
      const gizmoSize = v.camera.position.distanceTo(start) * 0.13;
      const right = new Vector3().setFromMatrixColumn(v.camera.matrixWorld, 0);
      const a = projectToScreen(start, v.camera, v.rect.width, v.rect.height);
      const b = projectToScreen(
        start.clone().addScaledVector(right, gizmoSize),
        v.camera,
        v.rect.width,
        v.rect.height,
      );
      const unitsPerPx = gizmoSize / Math.max(1e-6, Math.hypot(b.x - a.x, b.y - a.y));
      const toCamera = v.camera.position.clone().sub(start);
      const sign = axis.dot(toCamera) > 0 ? -1 : 1;
      label = "mover device";
      onMove = (ev) => {
        const p = start.clone().addScaledVector(axis, (cy - ev.clientY) * unitsPerPx * sign);
        update({ position: [p.x, p.y, p.z] });
      };
    } else if (handle.kind === "rotate") {
      const axis = AXES[handle.axis].clone().applyQuaternion(worldQuat).normalize();
      const planeAngle = (x: number, y: number) => {
        const r = rayAt(x, y);
        if (!r || Math.abs(axis.dot(r.ray.direction)) < 0.2) return null;
        const denom = axis.dot(r.ray.direction);
        const t = axis.dot(start.clone().sub(r.ray.origin)) / denom;
        if (!(t > 0)) return null;
        return angleInPlane(r.ray.at(t, new Vector3()), start, axis);
      };
      let last = planeAngle(cx, cy);
      const startAngle = last ?? 0;
      let total = 0;
      let lx = cx;
      let ly = cy;
      label = "girar device";
      active.current = { handle, rotating: true };
      const ref = rotationReference(axis);
      const ringBasis = new Matrix4().makeBasis(ref, new Vector3().crossVectors(axis, ref), axis);
      parts.dial.position.copy(start);
      parts.dial.quaternion.setFromRotationMatrix(ringBasis);
      parts.dial.scale.setScalar(v.camera.position.distanceTo(start) * 0.13);
      const showDial = () => {
        const steps = Math.round((Math.abs(total) / (2 * Math.PI)) * 96);
        const len = (Math.sign(total) * steps * 2 * Math.PI) / 96;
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
        const top = projectToScreen(
          start
            .clone()
            .addScaledVector(
              new Vector3().setFromMatrixColumn(v.camera.matrixWorld, 1),
              v.camera.position.distanceTo(start) * 0.13 * 0.62,
            ),
          v.camera,
          v.rect.width,
          v.rect.height,
        );
        const bottom = projectToScreen(
          start
            .clone()
            .addScaledVector(
              new Vector3().setFromMatrixColumn(v.camera.matrixWorld, 1),
              -v.camera.position.distanceTo(start) * 0.13 * 0.62,
            ),
          v.camera,
          v.rect.width,
          v.rect.height,
        );
        const y = top.y - 5 >= 30 ? top.y - 5 - 20 : bottom.y + 5;
        useRotationReadout.setState({
          value: (total * 180) / Math.PI,
          x: top.x,
          y,
          color: AXIS_COLORS[handle.axis],
        });
      };
      showDial();
      onMove = (ev) => {
        const angle = last === null ? null : planeAngle(ev.clientX, ev.clientY);
        if (angle !== null && last !== null) {
          total += wrapAngle(angle - last);
          last = angle;
        } else {
          // Seen edge-on: follow the pointer along the ring's tangent on screen.
          last = null;
          const toCam = v.camera.position.clone().sub(start).normalize();
          const tangent = new Vector3().crossVectors(axis, toCam);
          const radiusWorld = 0.63 * v.camera.position.distanceTo(start) * 0.13;
          const a = projectToScreen(start, v.camera, v.rect.width, v.rect.height);
          const b = projectToScreen(
            start.clone().addScaledVector(tangent.normalize(), radiusWorld),
            v.camera,
            v.rect.width,
            v.rect.height,
          );
          const tx = b.x - a.x;
          const ty = b.y - a.y;
          const radius = Math.hypot(tx, ty);
          if (radius > 1e-3)
            total +=
              ((ev.clientX - lx) * (tx / radius) + (ev.clientY - ly) * (ty / radius)) / radius;
        }
        lx = ev.clientX;
        ly = ev.clientY;
        const q = rotateAbout(startQuat, axis, total);
        update({ rotation: degreesFromQuaternion(q) });
        showDial();
      };
    } else if (handle.kind === "scale") {
      const centre = projectToScreen(start, v.camera, v.rect.width, v.rect.height);
      const px = cx - v.rect.left;
      const py = cy - v.rect.top;
      const pressDistance = Math.hypot(px - centre.x, py - centre.y);
      if (pressDistance < 4) return;
      const startScale = startDevice.scale;
      label = "escalar device";
      onMove = (ev) => {
        const d = Math.hypot(
          ev.clientX - v.rect.left - centre.x,
          ev.clientY - v.rect.top - centre.y,
        );
        update({ scale: scaleFromDrag(startScale, pressDistance, d) });
      };
    }
    if (!onMove) return;
    if (!active.current) active.current = { handle, rotating: false };
    gesture = beginGesture(editorStore, label, { atPress: true });
    store.setGizmoDragging(true);
    document.body.style.cursor = "grabbing";
    const move = onMove;
    const end = () => {
      gesture?.end();
      active.current = null;
      document.body.style.cursor = "";
      useRotationReadout.setState({ value: null });
      editorStore.getState().setGizmoDragging(false);
      invalidate();
    };
    startDrag(
      { x: cx, y: cy },
      {
        onMove: ({ event }) => {
          move(event);
          invalidate();
        },
        onEnd: end,
      },
    );
    invalidate();
  };

  const over = (e: ThreeEvent<PointerEvent>) => {
    const key = (e.object.userData.handle as string | undefined) ?? null;
    if (key) {
      e.stopPropagation();
      if (key !== hover) setHover(key);
    }
  };
  const out = () => setHover(null);

  return (
    <>
      <primitive
        object={parts.root}
        onPointerDown={press}
        onPointerMove={over}
        onPointerOut={out}
      />
      <primitive object={parts.box} onPointerDown={press} onPointerMove={over} onPointerOut={out} />
      <primitive object={parts.dial} />
    </>
  );
}
