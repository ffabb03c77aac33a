import type { DirectionalLight, Mesh, Object3D, Scene, SkinnedMesh, WebGLRenderer } from "three";
import { referenceShadowMapSize, shadowBlurRadius, shortcutShadowMapSize } from "./quality";
import { RenderRegistry } from "./registry";

/**
 * The cheaper paths an export frame takes, undone by `restore` (the live viewport takes the
 * same two, see `liveShadows`):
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

/** The shadow-casting key light, if any. */
function shadowCaster(): DirectionalLight | null {
  return [...RenderRegistry.keyLights.values()].find((k) => k.castShadow) ?? null;
}

/**
 * Redraws the shadow map only when what shapes it changed: remembers the shadow inputs of the
 * last map drawn and asks the renderer for a new one when they differ.
 */
class ShadowReuse {
  private previous: number[] | null = null;
  redrawn = false;

  constructor(private readonly gl: WebGLRenderer) {}

  /** Asks for a new map when needed; `allowed` false keeps the old one even then (and remembers it is stale). */
  check(scene: Object3D, caster: DirectionalLight | null, allowed = true) {
    const inputs = shadowInputs(scene, caster);
    this.redrawn = this.previous === null || !sameNumbers(this.previous, inputs);
    if (this.redrawn && !allowed) {
      this.redrawn = false;
      return;
    }
    if (this.redrawn) this.gl.shadowMap.needsUpdate = true;
    this.previous = inputs;
  }

  forget() {
    this.previous = null;
  }
}

export function exportShortcuts(gl: WebGLRenderer, scene: Scene): ExportShortcuts {
  const caster = shadowCaster();
  const liveSize = caster?.shadow.mapSize.x ?? 0;
  if (caster) setShadowMapSize(caster, shortcutShadowMapSize(referenceShadowMapSize()));

  const savedAutoUpdate = gl.shadowMap.autoUpdate;
  gl.shadowMap.autoUpdate = false;
  gl.shadowMap.needsUpdate = true;
  const reuse = new ShadowReuse(gl);

  return {
    beforeRender() {
      reuse.check(scene, caster);
    },
    get shadowRedrawn() {
      return reuse.redrawn;
    },
    restore() {
      gl.shadowMap.autoUpdate = savedAutoUpdate;
      gl.shadowMap.needsUpdate = true;
      if (caster && liveSize > 0) setShadowMapSize(caster, liveSize);
    },
  };
}

/**
 * The reference drawing (exports in the reference mode): the full shadow map, drawn anew for
 * every frame, whatever the live viewport uses. Returns the undo.
 */
export function referenceShadows(gl: WebGLRenderer): () => void {
  const caster = shadowCaster();
  const liveSize = caster?.shadow.mapSize.x ?? 0;
  if (caster) setShadowMapSize(caster, referenceShadowMapSize());
  const savedAutoUpdate = gl.shadowMap.autoUpdate;
  gl.shadowMap.autoUpdate = true;
  return () => {
    gl.shadowMap.autoUpdate = savedAutoUpdate;
    gl.shadowMap.needsUpdate = true;
    if (caster && liveSize > 0) setShadowMapSize(caster, liveSize);
  };
}

/**
 * The live viewport's shadow: the smaller map of the same reach, drawn anew only when something
 * that casts or receives it, or the light, moved. Call `beforeRender` right before each live
 * frame; `allowed` false keeps the last map while moving on a tight frame budget.
 */
export function liveShadows(gl: WebGLRenderer) {
  const reuse = new ShadowReuse(gl);
  return {
    beforeRender(scene: Object3D, allowed: boolean) {
      const caster = shadowCaster();
      const size = shortcutShadowMapSize(referenceShadowMapSize());
      // A light that has just become the caster comes with the full map: give it the smaller one.
      if (caster && (caster.shadow.mapSize.x !== size || caster.shadow.map === null)) {
        setShadowMapSize(caster, size);
        reuse.forget();
      }
      gl.shadowMap.autoUpdate = false;
      reuse.check(scene, caster, allowed);
    },
    get redrawn() {
      return reuse.redrawn;
    },
  };
}

/**
 * Gives a light's shadow a new map side. The blur radius counts texels, so it follows the side:
 * the reach stays the same in scene units.
 */
export function setShadowMapSize(light: DirectionalLight, size: number) {
  const shadow = light.shadow;
  shadow.radius = shadowBlurRadius(size);
  if (shadow.mapSize.x === size && shadow.mapSize.y === size) return;
  shadow.mapSize.set(size, size);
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
