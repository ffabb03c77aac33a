// The built-in "simple-universal" model: one flat rounded screen and nothing
// else, small enough to be embedded in the shell.
import { BufferGeometry, Float32BufferAttribute } from "three";
import { ModelBuilder } from "./gltf";

export async function buildSimpleUniversal(): Promise<Uint8Array> {
  const b = new ModelBuilder("Scene");
  const root = b.group("Simple_Universal", null, [0, 0, 0], [90, 0, 0]);
  const geom = b.group("Geom", root);
  const device = b.group("Screen_Device", geom);
  // A 2 × 2 square with rounded corners: 11 points on each corner's arc plus
  // the 4 arc centres, 48 vertices and 50 triangles (a fan per corner, a
  // strip along each side, the middle square). It lies in the XZ plane
  // facing +Y, which the root's quarter turn brings to +Z.
  const shape = roundedSquare(2, 0.15, 11);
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
  return padGlb(await b.toGlb(), BUILTIN_SIZE);
}

/** A flat rounded square in the XY plane facing +Z, triangulated from the arc centres. */
function roundedSquare(side: number, radius: number, arcPoints: number): BufferGeometry {
  const h = side / 2 - radius;
  const centres = [
    [h, -h],
    [h, h],
    [-h, h],
    [-h, -h],
  ];
  const positions: number[] = [];
  for (const [i, [cx, cy]] of centres.entries()) {
    const start = -Math.PI / 2 + (i * Math.PI) / 2;
    for (let k = 0; k < arcPoints; k++) {
      const a = start + (k / (arcPoints - 1)) * (Math.PI / 2);
      positions.push(cx + radius * Math.cos(a), cy + radius * Math.sin(a), 0);
    }
  }
  const centre = (i: number) => 4 * arcPoints + i;
  for (const [cx, cy] of centres) positions.push(cx, cy, 0);
  const arc = (i: number, k: number) => i * arcPoints + k;
  const index: number[] = [];
  for (let i = 0; i < 4; i++) {
    for (let k = 0; k + 1 < arcPoints; k++) index.push(centre(i), arc(i, k), arc(i, k + 1));
    const next = (i + 1) % 4;
    index.push(centre(i), arc(i, arcPoints - 1), arc(next, 0));
    index.push(centre(i), arc(next, 0), centre(next));
  }
  index.push(centre(0), centre(1), centre(2), centre(0), centre(2), centre(3));
  const count = positions.length / 3;
  const normals = new Float32Array(count * 3).map((_, j) => (j % 3 === 2 ? 1 : 0));
  const uvs: number[] = [];
  for (let j = 0; j < count; j++) {
    uvs.push(positions[3 * j] / side + 0.5, 0.5 - positions[3 * j + 1] / side);
  }
  const g = new BufferGeometry();
  g.setAttribute("position", new Float32BufferAttribute(positions, 3));
  g.setAttribute("normal", new Float32BufferAttribute(normals, 3));
  g.setAttribute("uv", new Float32BufferAttribute(uvs, 2));
  g.setIndex(index);
  return g;
}

/** The built-in file's length, which the shell's embedded copy always has. */
export const BUILTIN_SIZE = 2736;

/**
 * Pads the JSON chunk of a binary glTF file with spaces (JSON whitespace) to
 * `size` bytes. A file that is already longer, or that spaces cannot bring to
 * the size (GLB chunks are 4-byte aligned), is returned unchanged.
 */
export function padGlb(glb: Uint8Array, size: number): Uint8Array {
  const extra = size - glb.length;
  if (extra <= 0 || extra % 4 !== 0) return glb;
  const view = new DataView(glb.buffer, glb.byteOffset, glb.byteLength);
  const jsonLength = view.getUint32(12, true);
  const jsonEnd = 20 + jsonLength;
  const out = new Uint8Array(size);
  out.set(glb.subarray(0, jsonEnd), 0);
  out.fill(0x20, jsonEnd, jsonEnd + extra);
  out.set(glb.subarray(jsonEnd), jsonEnd + extra);
  const outView = new DataView(out.buffer);
  outView.setUint32(8, size, true);
  outView.setUint32(12, jsonLength + extra, true);
  return out;
}
