import { describe, expect, it } from "vitest";
import { BoxGeometry, DirectionalLight, Group, Mesh, MeshStandardMaterial, Scene } from "three";
import { shadowInputs } from "./exportShortcuts";

/** A light casting shadows, a device with a lid on a hinge, and a ground that only receives. */
function studio() {
  const scene = new Scene();
  const key = new DirectionalLight();
  key.castShadow = true;
  key.position.set(5, 20, 5);
  scene.add(key, key.target);
  const device = new Group();
  const body = new Mesh(new BoxGeometry(), new MeshStandardMaterial());
  body.castShadow = body.receiveShadow = true;
  const hinge = new Group();
  const lid = new Mesh(new BoxGeometry(), new MeshStandardMaterial());
  lid.castShadow = true;
  hinge.add(lid);
  device.add(body, hinge);
  const ground = new Mesh(new BoxGeometry(), new MeshStandardMaterial());
  ground.receiveShadow = true;
  const decoration = new Mesh(new BoxGeometry(), new MeshStandardMaterial());
  scene.add(device, ground, decoration);
  device.updateMatrixWorld(true);
  return { scene, key, device, hinge, decoration };
}

describe("shadowInputs", () => {
  it.each([
    ["the device moves", (s: ReturnType<typeof studio>) => s.device.position.set(1, 0, 0), true],
    // A hinge is turned after its device's matrices were brought up to date.
    ["the lid turns", (s: ReturnType<typeof studio>) => (s.hinge.rotation.x = 0.3), true],
    ["the device is hidden", (s: ReturnType<typeof studio>) => (s.device.visible = false), true],
    ["the light moves", (s: ReturnType<typeof studio>) => s.key.position.set(6, 20, 5), true],
    [
      "the shadow box grows",
      (s: ReturnType<typeof studio>) => (s.key.shadow.camera.right = 99),
      true,
    ],
    [
      "a mesh that neither casts nor receives moves",
      (s: ReturnType<typeof studio>) => s.decoration.position.set(3, 3, 3),
      false,
    ],
    ["nothing changes", () => {}, false],
  ])("when %s", (_what, change, changes) => {
    const s = studio();
    const before = shadowInputs(s.scene, s.key);
    change(s);
    expect(shadowInputs(s.scene, s.key)).not.toBe(before);
    expect(shadowInputs(s.scene, s.key).join() !== before.join()).toBe(changes);
  });

  it("gives nothing to compare without a shadow-casting light", () => {
    expect(shadowInputs(studio().scene, null)).toEqual([]);
  });
});
