import {
  BackSide,
  CanvasTexture,
  Color,
  DoubleSide,
  Mesh,
  MeshBasicMaterial,
  NoColorSpace,
  PlaneGeometry,
  Scene,
  SphereGeometry,
  Vector3,
} from "three";

const STUDIO_LEVEL = 0.41;

/** Grey steps of the studio's walls, top to bottom, as 8-bit values. */
export const STUDIO_GRADIENT: ReadonlyArray<[number, number]> = [
  [0, 0.42],
  [0.42, 0.16],
  [0.55, 0.112],
  [1, 0.045],
].map(
  ([at, level]) =>
    [at, Math.round(Math.min(1, Math.max(0, level * STUDIO_LEVEL)) * 255)] as [number, number],
);

function gradientTexture(): CanvasTexture | null {
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = 4;
  canvas.height = 128;
  const ctx = canvas.getContext("2d");
  if (!ctx) return null;
  const g = ctx.createLinearGradient(0, 0, 0, 128);
  for (const [at, v] of STUDIO_GRADIENT) g.addColorStop(at, `rgb(${v},${v},${v})`);
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, 4, 128);
  const t = new CanvasTexture(canvas);
  t.colorSpace = NoColorSpace;
  return t;
}

function panel(w: number, h: number, level: number, at: Vector3): Mesh {
  const v = level * STUDIO_LEVEL;
  const m = new Mesh(
    new PlaneGeometry(w, h),
    new MeshBasicMaterial({ color: new Color(v, v, v), side: DoubleSide, toneMapped: false }),
  );
  m.position.copy(at);
  m.lookAt(0, 0, 0);
  return m;
}

/**
 * A procedural photo studio: a dim graded room, a bright ceiling, two tall
 * strip lights at the sides and a small bright square in front. Levels above 1
 * keep the reflections high dynamic range once pre-filtered.
 */
export function StudioEnvironment(): Scene {
  const scene = new Scene();
  const map = gradientTexture();
  const room = new Mesh(
    new SphereGeometry(20, 32, 24),
    new MeshBasicMaterial({
      map,
      color: map ? 0xffffff : 0x111111,
      side: BackSide,
      toneMapped: false,
    }),
  );
  scene.add(room);
  scene.add(panel(14, 14, 1.15, new Vector3(0, 9, 0)));
  for (const side of [-1, 1]) {
    const a = (side * 60 * Math.PI) / 180;
    scene.add(panel(1.3, 7, 4.5, new Vector3(8 * Math.sin(a), 8 * 0.12, 8 * Math.cos(a))));
  }
  scene.add(panel(2, 2, 14, new Vector3(0, 0, 8)));
  return scene;
}

/** Frees every geometry, material and texture of a studio scene. */
export function disposeStudio(scene: Scene): void {
  scene.traverse((o) => {
    const m = o as Mesh;
    if (!m.isMesh) return;
    m.geometry.dispose();
    const mat = m.material as MeshBasicMaterial;
    mat.map?.dispose();
    mat.dispose();
  });
}
