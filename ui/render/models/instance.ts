import {
  AdditiveBlending,
  AnimationMixer,
  Box3,
  BufferAttribute,
  BufferGeometry,
  Color,
  Group,
  LoopOnce,
  type AnimationAction,
  type Material,
  Mesh,
  MeshBasicMaterial,
  MeshPhysicalMaterial,
  type Object3D,
  SkinnedMesh,
  type Texture,
  Vector3,
} from "three";
import { clone as cloneSkeletal } from "three/examples/jsm/utils/SkeletonUtils.js";
import type { DeviceModel } from "../../model/catalog";
import {
  applyDeviceColor,
  findScreenOverlays,
  offerToColorway,
  prepareMaterial,
  pruneColorway,
  referenceColor,
  undoTint,
  type Colorway,
} from "../colorway";
import { loadModel, modelFileId, type ParsedModel } from "./modelFiles";

const DEG = Math.PI / 180;

/** Removes what varies between exporters' naming: whitespace and . : / [ ] */
export function normalizeMeshName(name: string): string {
  return name.replace(/[\s.:/[\]]/g, "");
}

type Materials = Material | Material[];

function eachMaterial(m: Materials, fn: (mat: Material) => void) {
  if (Array.isArray(m)) m.forEach(fn);
  else fn(m);
}

function meshesOf(root: Object3D): Mesh[] {
  const out: Mesh[] = [];
  root.traverse((o) => {
    if ((o as Mesh).isMesh) out.push(o as Mesh);
  });
  return out;
}

/** Private copy of the scene: shared geometry, one material copy per material of the file. */
export async function loadModelCopy(entry: DeviceModel): Promise<Object3D> {
  const gltf = await loadModel(entry);
  const copy = cloneSkeletal(gltf.scene);
  const copies = new Map<Material, Material>();
  for (const mesh of meshesOf(copy)) {
    const swap = (m: Material) => {
      let c = copies.get(m);
      if (!c) copies.set(m, (c = m.clone()));
      return c;
    };
    mesh.material = Array.isArray(mesh.material) ? mesh.material.map(swap) : swap(mesh.material);
  }
  return copy;
}

/** Screen geometry whose UVs span 0…1 exactly, mirrored as the flip text says. */
export function normalizeScreenUv(mesh: Mesh, flip: string): BufferGeometry | null {
  const uv = mesh.geometry.getAttribute("uv");
  if (!uv) return null;
  const geometry = mesh.geometry.clone();
  const out = geometry.getAttribute("uv");
  let minU = Infinity;
  let maxU = -Infinity;
  let minV = Infinity;
  let maxV = -Infinity;
  for (let i = 0; i < out.count; i++) {
    minU = Math.min(minU, out.getX(i));
    maxU = Math.max(maxU, out.getX(i));
    minV = Math.min(minV, out.getY(i));
    maxV = Math.max(maxV, out.getY(i));
  }
  const ru = maxU - minU || 1;
  const rv = maxV - minV || 1;
  const fu = flip.includes("u");
  const fv = flip.includes("v");
  // Quantised models keep UVs as normalised integers; write plain floats instead.
  const values = new Float32Array(out.count * 2);
  for (let i = 0; i < out.count; i++) {
    const u = (out.getX(i) - minU) / ru;
    const v = (out.getY(i) - minV) / rv;
    values[i * 2] = fu ? 1 - u : u;
    values[i * 2 + 1] = fv ? 1 - v : v;
  }
  geometry.setAttribute("uv", new BufferAttribute(values, 2));
  return geometry;
}

export function unlitScreenMaterial(texture: Texture | null, color = "#ffffff"): MeshBasicMaterial {
  const m = new MeshBasicMaterial({ map: texture, color: new Color(color), toneMapped: false });
  m.polygonOffset = true;
  m.polygonOffsetFactor = -2;
  m.polygonOffsetUnits = -2;
  return m;
}

export function glassMaterial(offset: boolean): MeshPhysicalMaterial {
  const m = new MeshPhysicalMaterial({
    color: new Color("#000000"),
    transparent: true,
    blending: AdditiveBlending,
    opacity: 1,
    specularIntensity: 0.12,
    roughness: 0.02,
    metalness: 0,
    ior: 1.5,
    clearcoat: 0,
    depthWrite: false,
  });
  if (offset) {
    m.polygonOffset = true;
    m.polygonOffsetFactor = -4;
    m.polygonOffsetUnits = -4;
  }
  return m;
}

interface Fold {
  mixer: AnimationMixer;
  action: AnimationAction;
  de: number;
  ate: number;
}

/**
 * One device's private instance of a model: sized to the catalog body,
 * recoloured, with its screen ready for media, clay, glass, lid and fold.
 */
export class DeviceInstance {
  readonly root = new Group();
  readonly screen: Mesh | null;
  readonly cover: Mesh | null;
  readonly screenGeometry: BufferGeometry | null;
  readonly coverGeometry: BufferGeometry | null;
  readonly colorway: Colorway = new Map();
  readonly reference: Color | null;
  readonly overlays: Set<Mesh>;
  readonly hinge: Object3D | null;
  private readonly prepared = new Map<Mesh, Materials>();
  /** The file's own screen and cover geometry, given back when media goes away. */
  private readonly originals = new Map<Mesh, BufferGeometry>();
  private readonly owned = new Set<Material>();
  private readonly fold: Fold | null;
  private clayMaterials: [MeshPhysicalMaterial, MeshPhysicalMaterial] | null = null;
  private glass: Mesh | null = null;
  private screenMaterial: MeshBasicMaterial | null = null;
  private coverMaterial: MeshBasicMaterial | null = null;
  private tinted: string | null = null;

  constructor(
    gltf: ParsedModel,
    readonly entry: DeviceModel,
  ) {
    const copy = cloneSkeletal(gltf.scene);
    const turn = new Group();
    const [rx = 0, ry = 0, rz = 0] = entry.modelRotation ?? [0, 0, 0];
    turn.rotation.set(rx * DEG, ry * DEG, rz * DEG);
    turn.add(copy);
    this.root.add(turn);
    this.root.updateMatrixWorld(true);

    const screenName = normalizeMeshName(entry.screenMesh ?? "");
    const coverName = entry.cover ? normalizeMeshName(entry.cover.mesh) : null;
    let screen: Mesh | null = null;
    let cover: Mesh | null = null;
    const meshes = meshesOf(copy);
    for (const mesh of meshes) {
      const n = normalizeMeshName(mesh.name);
      if (screenName && n === screenName) screen = mesh;
      if (coverName && n === coverName) cover = mesh;
    }
    this.screen = screen;
    this.cover = cover;
    for (const m of [screen, cover]) if (m) this.originals.set(m, m.geometry);

    const copies = new Map<Material, Material>();
    const box = new Box3();
    const size = new Vector3();
    for (const mesh of meshes) {
      mesh.castShadow = true;
      mesh.receiveShadow = true;
      const swap = (m: Material) => {
        let c = copies.get(m);
        if (!c) {
          c = m.clone();
          copies.set(m, c);
          this.owned.add(c);
          prepareMaterial(c);
        }
        return c;
      };
      mesh.material = Array.isArray(mesh.material) ? mesh.material.map(swap) : swap(mesh.material);
      this.prepared.set(mesh, mesh.material);
      box.setFromObject(mesh);
      box.getSize(size);
      const area = box.isEmpty() ? 0 : size.x * size.y;
      eachMaterial(mesh.material, (m) => offerToColorway(this.colorway, m, area));
    }
    pruneColorway(this.colorway);
    this.reference = referenceColor(this.colorway);

    this.overlays = screen
      ? findScreenOverlays(screen, cover ? meshes.filter((m) => m !== cover) : meshes)
      : new Set();
    for (const mesh of this.overlays) {
      const offset = (m: Material) => {
        const target = this.colorway.has(m as never) ? m : m.clone();
        if (target !== m) this.owned.add(target);
        target.polygonOffset = true;
        target.polygonOffsetFactor = -4;
        target.polygonOffsetUnits = -4;
        return target;
      };
      mesh.material = Array.isArray(mesh.material)
        ? mesh.material.map(offset)
        : offset(mesh.material);
      this.prepared.set(mesh, mesh.material);
    }

    box.setFromObject(this.root);
    const height = box.isEmpty() ? 0 : box.max.y - box.min.y;
    const scale = height > 0 ? entry.body.height / height : 1;
    const centre = box.isEmpty() ? new Vector3() : box.getCenter(new Vector3());
    this.root.scale.setScalar(scale);
    this.root.position.copy(centre.multiplyScalar(-scale));
    this.root.updateMatrixWorld(true);

    this.screenGeometry = screen ? normalizeScreenUv(screen, entry.screenUvFlip ?? "") : null;
    this.coverGeometry =
      cover && entry.cover ? normalizeScreenUv(cover, entry.cover.uvFlip ?? "") : null;
    if (!screen && entry.screenMesh) {
      console.warn(
        `[pravelin] mesh de tela "${entry.screenMesh}" não existe em ${entry.model}. A tela do aparelho não vai receber conteúdo.`,
      );
    }
    if (entry.cover && !cover) {
      console.warn(
        `[pravelin] mesh de capa "${entry.cover.mesh}" não existe em ${entry.model}. A tela de capa não vai receber conteúdo.`,
      );
    }

    this.hinge = entry.hinge ? (copy.getObjectByName(entry.hinge.node) ?? null) : null;
    let fold: Fold | null = null;
    if (entry.fold) {
      const clip = gltf.animations.find((a) => a.name === entry.fold!.clip);
      if (clip) {
        const mixer = new AnimationMixer(copy);
        const action = mixer.clipAction(clip);
        action.setLoop(LoopOnce, 1);
        action.clampWhenFinished = true;
        action.play();
        action.paused = true;
        const f = entry.fold as { de?: number; ate?: number };
        fold = { mixer, action, de: f.de ?? 0, ate: f.ate ?? clip.duration };
      } else {
        console.warn(
          `[pravelin] clipe "${entry.fold.clip}" não existe em ${entry.model}. A dobra não vai se mover.`,
        );
      }
    }
    this.fold = fold;
  }

  setCastShadow(cast: boolean) {
    this.root.traverse((o) => {
      if ((o as Mesh).isMesh && o !== this.glass) {
        o.castShadow = cast;
        o.receiveShadow = true;
      }
    });
  }

  setColor(hex: string) {
    if (this.clayMaterials || !this.reference) return;
    if (this.tinted === hex) return;
    undoTint(this.colorway);
    applyDeviceColor(this.colorway, this.reference, hex);
    this.tinted = hex;
  }

  setClay(clay: boolean, color: string) {
    if (clay) {
      if (!this.clayMaterials) {
        const matte = new MeshPhysicalMaterial({
          color: new Color(color),
          roughness: 0.85,
          metalness: 0,
        });
        const offset = matte.clone();
        offset.polygonOffset = true;
        offset.polygonOffsetFactor = -4;
        offset.polygonOffsetUnits = -4;
        this.clayMaterials = [matte, offset];
        for (const mesh of this.prepared.keys()) {
          if (mesh === this.screen || mesh === this.cover) continue;
          mesh.material = this.overlays.has(mesh) ? offset : matte;
        }
      }
      this.clayMaterials[0].color.set(color);
      this.clayMaterials[1].color.set(color);
    } else if (this.clayMaterials) {
      for (const [mesh, mats] of this.prepared) {
        if (mesh === this.screen || mesh === this.cover) continue;
        mesh.material = mats;
      }
      this.clayMaterials.forEach((m) => m.dispose());
      this.clayMaterials = null;
      this.tinted = null;
    }
  }

  /** Shows `texture` on the main screen, or the model's own screen when null. */
  setScreenTexture(texture: Texture | null) {
    this.screenMaterial = this.swapMedia(
      this.screen,
      this.screenGeometry,
      this.screenMaterial,
      texture,
    );
  }

  setCoverTexture(texture: Texture | null) {
    this.coverMaterial = this.swapMedia(
      this.cover,
      this.coverGeometry,
      this.coverMaterial,
      texture,
    );
  }

  private swapMedia(
    mesh: Mesh | null,
    geometry: BufferGeometry | null,
    current: MeshBasicMaterial | null,
    texture: Texture | null,
  ): MeshBasicMaterial | null {
    if (!mesh) return null;
    if (current && current.map === texture) return current;
    current?.dispose();
    if (texture && geometry) {
      const m = unlitScreenMaterial(texture);
      mesh.geometry = geometry;
      mesh.material = m;
      if (this.glass) this.glass.geometry = geometry;
      return m;
    }
    mesh.geometry = this.originalGeometry(mesh);
    mesh.material = this.prepared.get(mesh)!;
    if (this.glass) this.glass.geometry = mesh.geometry;
    return null;
  }

  private originalGeometry(mesh: Mesh): BufferGeometry {
    return this.originals.get(mesh) ?? mesh.geometry;
  }

  setGlass(on: boolean) {
    const want = on && !this.clayMaterials && this.screen !== null;
    if (want && !this.glass && this.screen) {
      const screen = this.screen as SkinnedMesh;
      let layer: Mesh;
      if (screen.isSkinnedMesh) {
        const skinnedLayer = new SkinnedMesh(screen.geometry, glassMaterial(true));
        skinnedLayer.bind(screen.skeleton, screen.bindMatrix);
        layer = skinnedLayer;
      } else {
        layer = new Mesh(screen.geometry, glassMaterial(true));
      }
      layer.renderOrder = 2;
      layer.castShadow = false;
      layer.userData.glass = true;
      this.screen.add(layer);
      this.glass = layer;
    } else if (!want && this.glass) {
      this.glass.removeFromParent();
      (this.glass.material as Material).dispose();
      this.glass = null;
    }
  }

  /** Lid or fold opening, 0 closed … 1 open. */
  setLid(value: number) {
    const v = Math.min(1, Math.max(0, Number.isFinite(value) ? value : 1));
    const hinge = this.entry.hinge;
    if (this.hinge && hinge)
      this.hinge.rotation.x = (hinge.fechado + (hinge.aberto - hinge.fechado) * v) * DEG;
    if (this.fold) {
      this.fold.action.time = this.fold.de + (this.fold.ate - this.fold.de) * v;
      this.fold.mixer.update(0);
      this.root.updateMatrixWorld(true);
      this.root.traverse((o) => {
        const s = o as SkinnedMesh;
        if (s.isSkinnedMesh) {
          s.skeleton.update();
          s.computeBoundingBox();
        }
      });
    }
  }

  dispose() {
    this.setGlass(false);
    this.setClay(false, "#000000");
    this.screenMaterial?.dispose();
    this.coverMaterial?.dispose();
    this.owned.forEach((m) => m.dispose());
    this.screenGeometry?.dispose();
    this.coverGeometry?.dispose();
    this.fold?.mixer.stopAllAction();
  }
}

export { modelFileId };
