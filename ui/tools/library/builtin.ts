// The built-in "simple-universal" model: one flat rounded screen and nothing
// else, small enough to be embedded in the shell.
import { ShapeGeometry } from "three";
import { ModelBuilder } from "./gltf";
import { roundedRect } from "./shapes";

export async function buildSimpleUniversal(): Promise<Uint8Array> {
  const b = new ModelBuilder("Scene");
  const root = b.group("Simple_Universal", null, [0, 0, 0], [90, 0, 0]);
  const geom = b.group("Geom", root);
  const device = b.group("Screen_Device", geom);
  // A 2 × 2 square with rounded corners of 12 points each: 48 vertices. It lies
  // in the XZ plane facing +Y, which the root's quarter turn brings to +Z.
  const shape = new ShapeGeometry(roundedRect(2, 2, 0.15, 12), 1);
  shape.rotateX(-Math.PI / 2);
  const screen = b.material({
    name: "Screen",
    color: "#000000",
    metalness: 0,
    roughness: 0.5,
    doubleSided: true,
  });
  const node = b.mesh("Screen_cornerAdjustable", device, shape, screen);
  node.setScale([7, 7, 7]);
  return b.toGlb();
}
