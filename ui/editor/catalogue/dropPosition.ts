import { MathUtils, PerspectiveCamera, Plane, Raycaster, Vector2, Vector3 } from "three";
import type { Camera, Vec3 } from "../../model/project";

const PARALLEL = 0.000001;

/**
 * Where a device dropped at `point` (pixels inside a frame of `size`) lands: the pointer's ray
 * from the camera meets the plane through the world origin that faces the camera. The point is
 * clamped into the frame; a frame without size gives null (the device keeps its default place),
 * a ray parallel to the plane the origin.
 */
export function dropPosition(
  camera: Pick<Camera, "position" | "rotation" | "fov">,
  size: { width: number; height: number },
  point: { x: number; y: number },
): Vec3 | null {
  if (!(size.width > 0) || !(size.height > 0)) return null;
  const x = Math.min(size.width, Math.max(0, point.x));
  const y = Math.min(size.height, Math.max(0, point.y));
  const cam = new PerspectiveCamera(camera.fov, size.width / size.height, 0.1, 500);
  cam.position.set(...camera.position);
  const [rx, ry, rz] = camera.rotation.map((d) => MathUtils.degToRad(d));
  cam.rotation.set(rx, ry, rz, "XYZ");
  cam.updateMatrixWorld(true);
  cam.updateProjectionMatrix();

  const ray = new Raycaster();
  ray.setFromCamera(new Vector2((x / size.width) * 2 - 1, -(y / size.height) * 2 + 1), cam);
  const facing = cam.getWorldDirection(new Vector3());
  const plane = new Plane().setFromNormalAndCoplanarPoint(facing, new Vector3());
  if (Math.abs(plane.normal.dot(ray.ray.direction)) < PARALLEL) return [0, 0, 0];
  const hit = ray.ray.intersectPlane(plane, new Vector3());
  // A plane behind the camera is never hit: the device goes to the origin then too.
  return hit ? [hit.x, hit.y, hit.z] : [0, 0, 0];
}
