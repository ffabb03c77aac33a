import { Box3, Matrix4, type Mesh, type Object3D } from "three";

/**
 * Local bounding box of a device's drawn meshes, in its group's frame. Each mesh's box goes
 * into that frame in one step (the group's inverse times the mesh's world matrix): through
 * world space first, a device turned about any axis would get the box of its turned box,
 * larger on every side than the device itself.
 */
export function deviceLocalBox(group: Object3D): Box3 | null {
  group.updateWorldMatrix(true, true);
  const inverse = group.matrixWorld.clone().invert();
  const toGroup = new Matrix4();
  const box = new Box3();
  const part = new Box3();
  group.traverse((o) => {
    const mesh = o as Mesh;
    if (!mesh.isMesh || o.userData.helper || o.userData.glass) return;
    if (!mesh.geometry.boundingBox) mesh.geometry.computeBoundingBox();
    const b = (mesh as { boundingBox?: Box3 | null }).boundingBox ?? mesh.geometry.boundingBox;
    if (!b || b.isEmpty()) return;
    part.copy(b).applyMatrix4(toGroup.multiplyMatrices(inverse, mesh.matrixWorld));
    box.union(part);
  });
  return box.isEmpty() ? null : box;
}
