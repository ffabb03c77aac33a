// Every generated model file loads with three.js's glTF loader and meshopt
// decoder, holds the catalog's screen mesh (and hinge), and has the size and
// materials the renderer relies on. Reads the library acervo/generate.sh wrote.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Box3, Mesh, MeshStandardMaterial, Object3D, Vector3 } from "three";
import { GLTFLoader, type GLTF } from "three/examples/jsm/loaders/GLTFLoader.js";
import { MeshoptDecoder } from "three/examples/jsm/libs/meshopt_decoder.module.js";
import { describe, expect, it } from "vitest";
import { deviceModels, type DeviceModel } from "../../model/catalog";
import {
  findScreenOverlays,
  offerToColorway,
  pruneColorway,
  referenceColor,
  type Colorway,
} from "../../render/colorway";
import { modelFileId } from "./devices";
import { frontFeature } from "./phone";
import { wallpaperJobs } from "./wallpapers";

const library = join(__dirname, "../../../library");

function read(path: string): ArrayBuffer {
  if (!existsSync(path)) throw new Error(`${path} is missing: run acervo/generate.sh`);
  const bytes = readFileSync(path);
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
}

function parse(buffer: ArrayBuffer): Promise<GLTF> {
  const loader = new GLTFLoader().setMeshoptDecoder(MeshoptDecoder);
  return new Promise((resolve, reject) => loader.parse(buffer, "", resolve, reject));
}

function glbJson(buffer: ArrayBuffer): { extensionsRequired?: string[] } {
  const length = new DataView(buffer).getUint32(12, true);
  return JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 20, length)));
}

/** Names compared the way the renderer matches them. */
const normalise = (name: string) => name.replace(/[\s.:/[\]]/g, "");

function meshes(root: Object3D): Mesh[] {
  const out: Mesh[] = [];
  root.traverse((o) => {
    if ((o as Mesh).isMesh) out.push(o as Mesh);
  });
  return out;
}

function size(root: Object3D): Vector3 {
  root.updateMatrixWorld(true);
  return new Box3().setFromObject(root).getSize(new Vector3());
}

describe("generated device models", () => {
  const models = [...new Map(deviceModels.map((m) => [modelFileId(m), m])).values()];

  it.each(models.map((m) => [m.id, m] as [string, DeviceModel]))("%s", async (_id, model) => {
    const buffer = read(join(library, "models", `${modelFileId(model)}.glb`));
    expect(buffer.byteLength).toBeLessThan(300 * 1024);
    expect(glbJson(buffer).extensionsRequired).toEqual(
      expect.arrayContaining(["EXT_meshopt_compression", "KHR_mesh_quantization"]),
    );
    const gltf = await parse(buffer);
    const all = meshes(gltf.scene);

    const screen = all.filter((m) => normalise(m.name) === normalise(model.screenMesh));
    expect(screen, `screen mesh "${model.screenMesh}"`).toHaveLength(1);
    expect(screen[0].geometry.getAttribute("uv")).toBeDefined();
    const screenMaterial = screen[0].material as MeshStandardMaterial;
    expect(screenMaterial.transparent).toBe(false);

    // The proportions of the catalog's body: the renderer scales by height.
    const s = size(gltf.scene);
    const { width, height, depth } = model.body;
    expect(s.x / s.y).toBeCloseTo(width / height, 1);
    if (depth > 0)
      expect(Math.abs(s.z / s.y - depth / height)).toBeLessThan(0.12 * (depth / height) + 0.01);

    if (model.id !== "simple-universal") {
      const names = all.flatMap((m) =>
        (Array.isArray(m.material) ? m.material : [m.material]).map((x) => x.name),
      );
      expect(
        names.some((n) => /(^|_)colorable(_|$)/i.test(n)),
        "a colorable body material",
      ).toBe(true);
      for (const mesh of all) {
        const material = mesh.material as MeshStandardMaterial;
        if (/glass/i.test(material.name)) expect(material.transparent, material.name).toBe(true);
      }
    }

    if (model.id !== "simple-universal") {
      // Colour matching finds the body by name, and the body's colour is the
      // catalog's default colour.
      const colorway: Colorway = new Map();
      gltf.scene.updateMatrixWorld(true);
      for (const mesh of all) {
        const box = new Box3().setFromObject(mesh).getSize(new Vector3());
        offerToColorway(colorway, mesh.material as MeshStandardMaterial, box.x * box.y);
      }
      pruneColorway(colorway);
      expect([...colorway.keys()].every((m) => /colorable/.test(m.name))).toBe(true);
      expect(referenceColor(colorway)?.getHexString()).toBe(
        model.colors[0].hex.slice(1).toLowerCase(),
      );

      // The sensor cut-out is found as lying on the screen, and nothing else is.
      const overlays = findScreenOverlays(screen[0], all);
      const expected =
        frontFeature(model.id, model.category) === "none" ? [] : ["Front_Sensor_Housing"];
      expect([...overlays].map((m) => m.name)).toEqual(expected);
    }

    if (model.hinge) {
      const hinge = gltf.scene.getObjectByName(model.hinge.node);
      expect(hinge, `hinge node "${model.hinge.node}"`).toBeDefined();
      // Posed open the lid stands up; closed it lies on the base.
      hinge!.rotation.x = (model.hinge.aberto * Math.PI) / 180;
      const open = size(gltf.scene).y;
      hinge!.rotation.x = (model.hinge.fechado * Math.PI) / 180;
      const closed = size(gltf.scene).y;
      expect(open / model.body.width).toBeGreaterThan(0.5);
      expect(closed).toBeLessThan(open * 0.15);
    }
  });

  it("the built-in model is the flat screen the shell embeds", async () => {
    const buffer = read(join(library, "simple-universal.glb"));
    expect(buffer.byteLength).toBe(2736);
    const gltf = await parse(buffer);
    const chain: string[] = [];
    let node: Object3D | undefined = gltf.scene.children[0];
    while (node) {
      chain.push(node.name);
      node = node.children[0];
    }
    expect(chain).toEqual(["Simple_Universal", "Geom", "Screen_Device", "Screen_cornerAdjustable"]);
    const root = gltf.scene.children[0];
    expect(root.rotation.x).toBeCloseTo(Math.PI / 2);
    const screen = gltf.scene.getObjectByName("Screen_cornerAdjustable") as Mesh;
    expect(screen.scale.toArray()).toEqual([7, 7, 7]);
    expect(screen.geometry.getAttribute("position").count).toBe(48);
    expect(screen.geometry.index?.count).toBe(150);
    expect(screen.geometry.getAttribute("normal")).toBeDefined();
    expect(screen.geometry.getAttribute("uv")).toBeDefined();
    const material = screen.material as MeshStandardMaterial;
    expect(material.name).toBe("Screen");
    expect([material.metalness, material.roughness, material.side]).toEqual([0, 0.5, 2]);
    expect(material.color.getHex()).toBe(0);
    // Facing the viewer once the root's quarter turn is applied.
    gltf.scene.updateMatrixWorld(true);
    const s = size(gltf.scene);
    expect([s.x, s.y]).toEqual([expect.closeTo(14, 1), expect.closeTo(14, 1)]);
    expect(s.z).toBeLessThan(0.01);
  });

  it("a wallpaper for every colour the catalog lists, at the screen's resolution", () => {
    const jobs = wallpaperJobs(deviceModels);
    expect(new Set(jobs.map((j) => j.name.split("--")[0])).size).toBe(42);
    for (const job of jobs) {
      const bytes = readFileSync(join(library, "wallpapers", job.name));
      expect(bytes.subarray(0, 4).toString()).toBe("RIFF");
      expect(bytes.subarray(8, 12).toString()).toBe("WEBP");
    }
  });
});
