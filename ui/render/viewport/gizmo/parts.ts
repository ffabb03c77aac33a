/**
 * The gizmo's three.js objects: arrows, rings, the hub, the depth square, the box with its corner
 * handles, and the rotation dial. Every part draws on top of the scene; each handle carries an
 * invisible, larger mesh for picking, named by its handle's key.
 */
import {
  type Box3,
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
  SphereGeometry,
  TorusGeometry,
  Vector3,
} from "three";

export const AXIS_COLORS = ["#F4635A", "#4CD68A", "#4C9AFF"];
export const HOVER = "#FFD84D";
const HUB = "#8A8F98";
/** The gizmo's size as a share of its distance to the camera, so it keeps its size on screen. */
export const GIZMO_SCALE = 0.13;
/** The device's local axes, X, Y and Z; a handle's `axis` indexes them. */
export const AXES = [new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(0, 0, 1)];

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

export type Handle =
  | { kind: "move" | "rotate"; axis: number }
  | { kind: "hub" }
  | { kind: "depth" }
  | { kind: "scale"; corner: number };

export function handleKey(h: Handle) {
  return JSON.stringify(h);
}

export interface Parts {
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

export function buildParts(): Parts {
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

/** The twelve edges of a box as line-segment end points. */
export function boxEdges(b: Box3): Float32Array {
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
