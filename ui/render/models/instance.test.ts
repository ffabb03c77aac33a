import {
  BufferAttribute,
  BoxGeometry,
  Color,
  Group,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  PlaneGeometry,
  Texture,
} from "three";
import { describe, expect, it, vi } from "vitest";
import type { DeviceModel } from "../../model/catalog";
import { applyOpacity } from "../scene/DeviceView";
import { DeviceInstance, normalizeMeshName, normalizeScreenUv } from "./instance";
import { modelFileId, type ParsedModel } from "./modelFiles";

/** A tiny laptop-like model: a body, a screen on a hinged lid, one coloured material. */
function fixture() {
  const scene = new Group();
  const body = new Mesh(
    new BoxGeometry(4, 0.2, 3),
    new MeshStandardMaterial({ color: new Color("#d04010") }),
  );
  body.material.name = "Body_colorable";
  body.name = "Body";
  const hinge = new Group();
  hinge.name = "Hinge";
  const screen = new Mesh(
    new PlaneGeometry(3.6, 2.4),
    new MeshStandardMaterial({ color: new Color("#000000") }),
  );
  screen.name = "Screen.Top";
  hinge.add(screen);
  scene.add(body, hinge);
  const entry = {
    id: "lap",
    model: "/models/lap.glb",
    body: { width: 4, height: 6, depth: 3, cornerRadius: 0.2 },
    screenMesh: "Screen_Top".replace("_", "."),
    screenUvFlip: "v",
    hinge: { node: "Hinge", aberto: -90, fechado: 0 },
  } as unknown as DeviceModel;
  return { gltf: { scene, animations: [] } as unknown as ParsedModel, entry, body };
}

describe("model files", () => {
  it.each([
    ["/models/galaxy-s25-plus.glb", "galaxy-s25-plus"],
    ["/models/strange-name", "strange-name"],
    ["", undefined],
  ])("%s has model file id %s", (model, id) => {
    expect(modelFileId({ model })).toBe(id);
  });

  it("matches mesh names without whitespace, dots, colons, slashes and brackets", () => {
    expect(normalizeMeshName(" Screen.Top:[0]/a ")).toBe("ScreenTop0a");
  });
});

describe("device instances", () => {
  it("normalises screen UVs to 0…1 and flips them as asked", () => {
    const mesh = new Mesh(new PlaneGeometry(1, 1));
    mesh.geometry.setAttribute(
      "uv",
      new BufferAttribute(new Float32Array([0.2, 0.5, 0.4, 0.5, 0.2, 0.9, 0.4, 0.9]), 2),
    );
    const g = normalizeScreenUv(mesh, "v")!;
    expect([...(g.getAttribute("uv").array as Float32Array)].map((v) => +v.toFixed(6))).toEqual([
      0, 1, 1, 1, 0, 0, 1, 0,
    ]);
    expect(
      normalizeScreenUv(new Mesh(new PlaneGeometry(1, 1).deleteAttribute("uv")), "v"),
    ).toBeNull();
  });

  it("keeps two instances' colours apart and sizes the model to the catalog height", () => {
    const { gltf, entry, body } = fixture();
    const a = new DeviceInstance(gltf, entry);
    const b = new DeviceInstance(gltf, entry);
    a.setColor("#2255ff");
    b.setColor("#22aa44");
    const colourOf = (i: DeviceInstance) =>
      (
        (i.root.getObjectByName("Body") as Mesh).material as MeshStandardMaterial
      ).color.getHexString();
    expect(colourOf(a)).not.toBe(colourOf(b));
    expect(body.material.color.getHexString()).toBe("d04010");
    a.root.updateMatrixWorld(true);
    expect(a.root.scale.x).toBeCloseTo(6 / 2.4, 6);
  });

  it("restores the exact materials after clay and keeps the screen media", () => {
    const { gltf, entry } = fixture();
    const inst = new DeviceInstance(gltf, entry);
    inst.setColor("#2255ff");
    const bodyMesh = inst.root.getObjectByName("Body") as Mesh;
    const own = bodyMesh.material as MeshStandardMaterial;
    const before = own.color.getHexString();
    const picture = new Texture();
    inst.setScreenTexture(picture);
    inst.setClay(true, "#E8E6E1");
    expect(bodyMesh.material).not.toBe(own);
    expect((inst.screen!.material as MeshBasicMaterial).map).toBe(picture);
    inst.setClay(false, "#E8E6E1");
    inst.setColor("#2255ff");
    expect(bodyMesh.material).toBe(own);
    expect(own.color.getHexString()).toBe(before);
    inst.setScreenTexture(null);
    expect(inst.screen!.material).toBeInstanceOf(MeshStandardMaterial);
  });

  it("turns the hinge between closed and open", () => {
    const { gltf, entry } = fixture();
    const inst = new DeviceInstance(gltf, entry);
    inst.setLid(0.5);
    expect(inst.hinge!.rotation.x).toBeCloseTo((-45 * Math.PI) / 180, 9);
    inst.setLid(Number.NaN);
    expect(inst.hinge!.rotation.x).toBeCloseTo((-90 * Math.PI) / 180, 9);
  });

  it("warns and shows no media when the screen mesh is missing", () => {
    const { gltf, entry } = fixture();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const inst = new DeviceInstance(gltf, { ...entry, screenMesh: "Display" });
    expect(inst.screen).toBeNull();
    expect(warn).toHaveBeenCalledWith(
      '[pravelin] mesh de tela "Display" não existe em /models/lap.glb. A tela do aparelho não vai receber conteúdo.',
    );
    warn.mockRestore();
  });
});

it("device opacity multiplies each material's own opacity and gives it back at 1", () => {
  const root = new Group();
  const opaque = new Mesh(new BoxGeometry(), new MeshStandardMaterial());
  const glass = new Mesh(
    new BoxGeometry(),
    new MeshStandardMaterial({ transparent: true, opacity: 0.4 }),
  );
  root.add(opaque, glass);
  applyOpacity(root, 0.5);
  expect([opaque.material.opacity, opaque.material.transparent]).toEqual([0.5, true]);
  expect(glass.material.opacity).toBeCloseTo(0.2, 9);
  applyOpacity(root, 1);
  expect([opaque.material.opacity, opaque.material.transparent]).toEqual([1, false]);
  expect([glass.material.opacity, glass.material.transparent]).toEqual([0.4, true]);
});
