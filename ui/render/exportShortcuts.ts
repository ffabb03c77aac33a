import type { DirectionalLight, Mesh, Object3D, Scene, SkinnedMesh, WebGLRenderer } from "three";
import { exportShadowMapSize } from "./quality";
import { RenderRegistry } from "./registry";

/**
 * The cheaper paths an export frame takes, undone by `restore`:
 * - the shadow map is drawn at a smaller side with the blur's reach kept in
 *   scene units (the studio shadow is far softer than the map's texels);
 * - the shadow map and its blur are drawn again only when something that
 *   casts or receives a shadow, or the shadow-casting light, has moved since
 *   the previous frame, so a camera move over still devices reuses it.
 */
export interface ExportShortcuts {
  /** Call after the scene is posed for a frame, right before it is drawn. */
  beforeRender(): void;
  /** Whether the last `beforeRender` asked for a new shadow map. */
  readonly shadowRedrawn: boolean;
  restore(): void;
}

export function exportShortcuts(gl: WebGLRenderer, scene: Scene): ExportShortcuts {
  const caster = [...RenderRegistry.keyLights.values()].find((k) => k.castShadow) ?? null;
  const liveSize = caster?.shadow.mapSize.x ?? 0;
  const liveRadius = caster?.shadow.radius ?? 0;
  if (caster) resizeShadowMap(caster, exportShadowMapSize(liveSize), liveSize, liveRadius);

  const savedAutoUpdate = gl.shadowMap.autoUpdate;
  gl.shadowMap.autoUpdate = false;
  gl.shadowMap.needsUpdate = true;
  let previous: number[] | null = null;
  let redrawn = false;

  return {
    beforeRender() {
      const inputs = shadowInputs(scene, caster);
      redrawn = previous === null || !sameNumbers(previous, inputs);
      if (redrawn) gl.shadowMap.needsUpdate = true;
      previous = inputs;
    },
    get shadowRedrawn() {
      return redrawn;
    },
    restore() {
      gl.shadowMap.autoUpdate = savedAutoUpdate;
      gl.shadowMap.needsUpdate = true;
      if (caster) resizeShadowMap(caster, liveSize, liveSize, liveRadius);
    },
  };
}

/** Gives a light's shadow a new map side; the blur radius counts texels, so it scales with it. */
function resizeShadowMap(
  light: DirectionalLight,
  size: number,
  liveSize: number,
  liveRadius: number,
) {
  const shadow = light.shadow;
  if (shadow.mapSize.x === size && shadow.mapSize.y === size) return;
  shadow.mapSize.set(size, size);
  shadow.radius = liveSize > 0 ? (liveRadius * size) / liveSize : liveRadius;
  // The renderer makes its targets only when they are missing.
  shadow.map?.depthTexture?.dispose();
  shadow.map?.dispose();
  shadow.map = null;
  shadow.mapPass?.dispose();
  shadow.mapPass = null;
  shadow.needsUpdate = true;
}

/**
 * Everything a variance shadow map depends on, as numbers: the casting light's
 * place and shadow box, and every visible mesh the shadow pass draws (casters
 * and, with the variance technique, receivers) with its world matrix and, when
 * skinned, its bone matrices.
 */
export function shadowInputs(scene: Object3D, caster: DirectionalLight | null): number[] {
  const out: number[] = [];
  if (!caster) return out;
  // Lid hinges are turned after their device's matrices were updated.
  scene.updateMatrixWorld();
  const cam = caster.shadow.camera;
  out.push(
    ...caster.position.toArray(),
    ...caster.target.position.toArray(),
    cam.left,
    cam.right,
    cam.top,
    cam.bottom,
    cam.near,
    cam.far,
    caster.shadow.mapSize.x,
  );
  const visit = (o: Object3D) => {
    if (!o.visible) return;
    const mesh = o as Mesh;
    if (mesh.isMesh && (mesh.castShadow || mesh.receiveShadow)) {
      out.push(mesh.id, mesh.castShadow ? 1 : 0, ...mesh.matrixWorld.elements);
      const skinned = o as SkinnedMesh;
      if (skinned.isSkinnedMesh)
        out.push(...skinned.skeleton.bones.flatMap((b) => b.matrixWorld.elements));
    }
    for (const child of o.children) visit(child);
  };
  visit(scene);
  return out;
}

function sameNumbers(a: number[], b: number[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
