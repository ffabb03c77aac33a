// Small layer over glTF-Transform: build a document from three.js geometries,
// then compress it the way every model file is shipped (meshopt-compressed,
// quantized buffers, both extensions required).
import {
  Document,
  Logger,
  Material,
  Node,
  NodeIO,
  type vec3,
  type vec4,
} from "@gltf-transform/core";
import { EXTMeshoptCompression, KHRMeshQuantization } from "@gltf-transform/extensions";
import { meshopt, prune, dedup } from "@gltf-transform/functions";
import { MeshoptEncoder } from "meshoptimizer";
import { BufferGeometry, Color, Quaternion, Euler, MathUtils } from "three";

export interface MaterialSpec {
  name: string;
  /** #RRGGBB in sRGB. */
  color: string;
  metalness: number;
  roughness: number;
  /** Below 1 makes the material blend. */
  opacity?: number;
  doubleSided?: boolean;
}

/** A glTF colour factor (linear) from an sRGB hex text. */
export function linearFactor(hex: string, alpha = 1): vec4 {
  const c = new Color().setStyle(hex, "srgb");
  return [c.r, c.g, c.b, alpha];
}

export class ModelBuilder {
  readonly doc = new Document();
  readonly scene;
  private readonly buffer;
  private readonly materials = new Map<string, Material>();

  constructor(sceneName = "Scene") {
    this.doc.setLogger(new Logger(Logger.Verbosity.ERROR));
    this.buffer = this.doc.createBuffer();
    this.scene = this.doc.createScene(sceneName);
    this.doc.getRoot().getAsset().generator = "Pravelin";
  }

  material(spec: MaterialSpec): Material {
    const known = this.materials.get(spec.name);
    if (known) return known;
    const opacity = spec.opacity ?? 1;
    const m = this.doc
      .createMaterial(spec.name)
      .setBaseColorFactor(linearFactor(spec.color, opacity))
      .setMetallicFactor(spec.metalness)
      .setRoughnessFactor(spec.roughness)
      .setDoubleSided(spec.doubleSided ?? false)
      .setAlphaMode(opacity < 1 ? "BLEND" : "OPAQUE");
    this.materials.set(spec.name, m);
    return m;
  }

  /** A node with no mesh, optionally placed and turned (degrees, XYZ order). */
  group(
    name: string,
    parent: Node | null,
    position: vec3 = [0, 0, 0],
    rotationDeg: vec3 = [0, 0, 0],
  ): Node {
    const node = this.doc.createNode(name).setTranslation(position);
    if (rotationDeg.some((a) => a !== 0)) {
      const q = new Quaternion().setFromEuler(
        new Euler(
          MathUtils.degToRad(rotationDeg[0]),
          MathUtils.degToRad(rotationDeg[1]),
          MathUtils.degToRad(rotationDeg[2]),
        ),
      );
      node.setRotation([q.x, q.y, q.z, q.w]);
    }
    if (parent) parent.addChild(node);
    else this.scene.addChild(node);
    return node;
  }

  /**
   * A mesh on a leaf node of its own (quantization rewrites the transform of
   * the node that holds a mesh, so meshes never carry children).
   */
  mesh(name: string, parent: Node, geometry: BufferGeometry, material: Material): Node {
    const prim = this.doc.createPrimitive().setMaterial(material);
    const g = geometry.index ? geometry : indexed(geometry);
    for (const [semantic, attr] of [
      ["POSITION", "position"],
      ["NORMAL", "normal"],
      ["TEXCOORD_0", "uv"],
    ] as const) {
      const a = g.getAttribute(attr);
      if (!a) continue;
      const acc = this.doc
        .createAccessor()
        .setType(a.itemSize === 3 ? "VEC3" : "VEC2")
        .setArray(new Float32Array(a.array as ArrayLike<number>))
        .setBuffer(this.buffer);
      prim.setAttribute(semantic, acc);
    }
    const index = g.index!;
    const count = g.getAttribute("position").count;
    const indices = count > 65535 ? new Uint32Array(index.array) : new Uint16Array(index.array);
    prim.setIndices(
      this.doc.createAccessor().setType("SCALAR").setArray(indices).setBuffer(this.buffer),
    );
    const mesh = this.doc.createMesh(name).addPrimitive(prim);
    const node = this.doc.createNode(name).setMesh(mesh);
    parent.addChild(node);
    return node;
  }

  /** The compressed binary glTF file. */
  async toGlb(): Promise<Uint8Array> {
    await MeshoptEncoder.ready;
    await this.doc.transform(
      dedup(),
      prune({ keepLeaves: true, keepAttributes: true }),
      meshopt({ encoder: MeshoptEncoder, level: "high", quantizeNormal: 10, quantizeTexcoord: 12 }),
    );
    return io().writeBinary(this.doc);
  }
}

export function io(): NodeIO {
  return new NodeIO()
    .registerExtensions([EXTMeshoptCompression, KHRMeshQuantization])
    .registerDependencies({ "meshopt.encoder": MeshoptEncoder });
}

function indexed(geometry: BufferGeometry): BufferGeometry {
  const count = geometry.getAttribute("position").count;
  const index = new Uint32Array(count);
  for (let i = 0; i < count; i++) index[i] = i;
  geometry.setIndex([...index]);
  return geometry;
}
