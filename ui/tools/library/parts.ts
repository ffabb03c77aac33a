// Collects geometry per material and turns each group into one mesh, so a
// model has a handful of meshes rather than hundreds.
import type { Node } from "@gltf-transform/core";
import {
  BoxGeometry,
  BufferGeometry,
  CylinderGeometry,
  Matrix4,
  ShapeGeometry,
  Euler,
  Quaternion,
  Vector3,
} from "three";
import { mergeGeometries, mergeVertices } from "three/examples/jsm/utils/BufferGeometryUtils.js";
import type { MaterialSpec, ModelBuilder } from "./gltf";
import { roundedRect, roundedSlab } from "./shapes";

/** Materials shared by every device. Neutral ones are exact greys, so colour matching leaves them alone. */
export const NEUTRAL = {
  bezel: { name: "Bezel", color: "#080808", metalness: 0, roughness: 0.12 },
  screen: { name: "Screen", color: "#050505", metalness: 0, roughness: 0.3 },
  overlay: { name: "Sensor_Housing", color: "#030303", metalness: 0, roughness: 0.2 },
  glass: { name: "Lens_Glass", color: "#dadada", metalness: 0, roughness: 0.02, opacity: 0.22 },
  lens: { name: "Lens", color: "#0c0c0c", metalness: 0.3, roughness: 0.08 },
  lensRing: { name: "Lens_Ring", color: "#9b9b9b", metalness: 1, roughness: 0.25 },
  flash: { name: "Flash", color: "#e8e8e8", metalness: 0, roughness: 0.35 },
  keys: { name: "Keys", color: "#1c1c1c", metalness: 0.05, roughness: 0.65 },
  deck: { name: "Keyboard_Deck", color: "#111111", metalness: 0.1, roughness: 0.5 },
  band: { name: "Band", color: "#1e1e1e", metalness: 0, roughness: 0.8 },
  logo: { name: "Logo", color: "#d6d6d6", metalness: 1, roughness: 0.12 },
  whiteBezel: { name: "Bezel_White", color: "#f1f1f1", metalness: 0, roughness: 0.3 },
  rubber: { name: "Rubber", color: "#2a2a2a", metalness: 0, roughness: 0.9 },
} satisfies Record<string, MaterialSpec>;

/** The body materials take the device colour (the token "colorable" in the name). */
export function bodyMaterials(hex: string, glassy = false) {
  return {
    body: {
      name: "Body_colorable",
      color: hex,
      metalness: glassy ? 0.1 : 0.75,
      roughness: glassy ? 0.05 : 0.28,
      opacity: glassy ? 0.55 : 1,
    } satisfies MaterialSpec,
    back: {
      name: "Back_colorable",
      color: hex,
      metalness: 0.25,
      roughness: 0.42,
      opacity: glassy ? 0.55 : 1,
    } satisfies MaterialSpec,
  };
}

export class Parts {
  private readonly groups = new Map<
    string,
    { material: MaterialSpec; geometries: BufferGeometry[] }
  >();

  add(material: MaterialSpec, geometry: BufferGeometry): void {
    const g = geometry.index ? geometry.toNonIndexed() : geometry;
    for (const name of Object.keys(g.attributes)) {
      if (name !== "position" && name !== "normal" && name !== "uv") g.deleteAttribute(name);
    }
    g.clearGroups();
    const entry = this.groups.get(material.name) ?? { material, geometries: [] };
    entry.geometries.push(g);
    this.groups.set(material.name, entry);
  }

  /** One mesh per material, named `${prefix}${material}`, under `parent`. */
  emit(builder: ModelBuilder, parent: Node, prefix = ""): void {
    for (const { material, geometries } of this.groups.values()) {
      const merged = mergeVertices(mergeGeometries(geometries, false)!);
      builder.mesh(prefix + material.name, parent, merged, builder.material(material));
    }
  }
}

/** Moves and turns (degrees, XYZ) a geometry in place and returns it. */
export function place<T extends BufferGeometry>(
  g: T,
  position: [number, number, number],
  rotationDeg: [number, number, number] = [0, 0, 0],
): T {
  const q = new Quaternion().setFromEuler(
    new Euler(...(rotationDeg.map((a) => (a * Math.PI) / 180) as [number, number, number])),
  );
  g.applyMatrix4(new Matrix4().compose(new Vector3(...position), q, new Vector3(1, 1, 1)));
  return g;
}

/** A flat rounded plate in the XY plane facing +Z (or -Z with `back`), UVs in glTF order (v down). */
export function plate(
  width: number,
  height: number,
  radius: number,
  back = false,
  points = 10,
): ShapeGeometry {
  const g = new ShapeGeometry(roundedRect(width, height, radius, points), 1);
  const pos = g.getAttribute("position");
  const uv = g.getAttribute("uv");
  for (let i = 0; i < pos.count; i++) {
    uv.setXY(i, pos.getX(i) / width + 0.5, 0.5 - pos.getY(i) / height);
  }
  if (back) g.rotateY(Math.PI);
  return g;
}

/** A round disc facing +Z (-Z with `back`). */
export function disc(radius: number, back = false, segments = 28): BufferGeometry {
  const g = new CylinderGeometry(radius, radius, 0.0001, segments, 1, false);
  g.rotateX(back ? -Math.PI / 2 : Math.PI / 2);
  return g;
}

/** A short cylinder along Z from z0 towards z0 + length (negative length goes backwards). */
export function puck(radius: number, length: number, segments = 28): BufferGeometry {
  const g = new CylinderGeometry(radius, radius, Math.abs(length), segments, 1, false);
  g.rotateX(Math.PI / 2);
  g.translate(0, 0, length / 2);
  return g;
}

export function box(w: number, h: number, d: number): BufferGeometry {
  return new BoxGeometry(w, h, d);
}

export { roundedSlab };
