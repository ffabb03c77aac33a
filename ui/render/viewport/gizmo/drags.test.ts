import { PerspectiveCamera, Quaternion, Vector3 } from "three";
import { describe, expect, it } from "vitest";
import { projectToScreen } from "../snapping";
import { gizmoDrag, gizmoSizeAt, type GizmoPress } from "./drags";

// A 400 × 400 canvas at (100, 50) on the page; the camera 10 units up the Z axis, facing the origin.
const rect = { left: 100, top: 50, width: 400, height: 400 };
const camera = new PerspectiveCamera(35, 1, 0.1, 500);
camera.position.set(0, 0, 10);
camera.lookAt(0, 0, 0);
camera.updateMatrixWorld();
const view = { camera, rect };
const size = gizmoSizeAt(camera, new Vector3());

/** Where a world point shows on the page. */
function page(x: number, y: number, z: number) {
  const s = projectToScreen(new Vector3(x, y, z), camera, rect.width, rect.height);
  return { x: s.x + rect.left, y: s.y + rect.top };
}

function press(handle: GizmoPress["handle"], at: { x: number; y: number }, depthAxis = 2) {
  return gizmoDrag({
    handle,
    device: { position: [0, 0, 0], rotation: [0, 0, 0], scale: 1 },
    worldQuaternion: new Quaternion(),
    depthAxis,
    view,
    ...at,
  });
}

const close = (values: readonly number[] | undefined, digits = 3) =>
  values?.map((v) => +v.toFixed(digits));

describe("gizmo drags", () => {
  it.each([
    ["X arrow", 0, page(0.5, 0, 0), page(1.5, 0.4, 0), [1, 0, 0]],
    ["Y arrow", 1, page(0, 0.2, 0), page(-0.7, -0.8, 0), [0, -1, 0]],
  ])("the %s moves along its axis only", (_, axis, from, to, expected) => {
    const drag = press({ kind: "move", axis }, from)!;
    expect(drag.label).toBe("mover device");
    // Off the axis on screen, the pointer's closest point on the axis lies a little short.
    expect(close(drag.move(to.x, to.y)?.position, 2)).toEqual(expected);
  });

  it("cannot drag an arrow that points at the camera", () => {
    expect(press({ kind: "move", axis: 2 }, page(0, 0, 0))).toBeNull();
  });

  it("moves along the depth axis by the gizmo's size for its length on screen", () => {
    const at = page(0, 0, 0);
    const up = at.y - page(0, size, 0).y;
    const drag = press({ kind: "depth" }, at)!;
    // Up on the screen is away from the camera.
    expect(close(drag.move(at.x + 30, at.y - up)?.position)).toEqual([0, 0, -close([size])![0]]);
    expect(close(drag.move(at.x, at.y + up / 2)?.position)).toEqual([0, 0, close([size / 2])![0]]);
  });

  it("turns about the ring's axis as far as the pointer goes round, past a whole turn", () => {
    const r = size * 0.63;
    const drag = press({ kind: "rotate", axis: 2 }, page(r, 0, 0))!;
    expect(drag.label).toBe("girar device");
    const quarter = page(0, r, 0);
    expect(close(drag.move(quarter.x, quarter.y)?.rotation)).toEqual([0, 0, 90]);
    for (const [x, y] of [
      [-r, 0],
      [0, -r],
      [r, 0],
      [0, r],
    ]) {
      const p = page(x, y, 0);
      drag.move(p.x, p.y);
    }
    const dial = drag.dial()!;
    expect(+((dial.total * 180) / Math.PI).toFixed(3)).toBe(450);
    expect(close(dial.centre.toArray())).toEqual([0, 0, 0]);
  });

  it("follows the pointer along a ring seen edge-on", () => {
    // The X ring stands edge-on to the camera: its plane gives no angle, the screen does.
    const radius = page(0, 0, 0).y - page(0, size * 0.63, 0).y;
    const at = page(0, size * 0.63, 0);
    const drag = press({ kind: "rotate", axis: 0 }, at)!;
    drag.move(at.x, at.y + radius);
    expect(+((drag.dial()!.total * 180) / Math.PI).toFixed(3)).toBe(+(180 / Math.PI).toFixed(3));
    drag.move(at.x, at.y);
    expect(drag.dial()!.total).toBeCloseTo(0, 6);
  });

  it.each([
    ["twice as far", 200, 2],
    ["past the largest scale", 4000, 20],
    ["onto the centre", 0, 0.05],
  ])("scales from a corner with the pointer %s", (_, distance, scale) => {
    const centre = page(0, 0, 0);
    const drag = press({ kind: "scale", corner: 7 }, { x: centre.x + 100, y: centre.y })!;
    expect(drag.label).toBe("escalar device");
    expect(drag.move(centre.x, centre.y - distance)).toEqual({ scale });
  });

  it("takes no scale drag pressed at the device's centre", () => {
    const centre = page(0, 0, 0);
    expect(press({ kind: "scale", corner: 0 }, { x: centre.x + 2, y: centre.y + 2 })).toBeNull();
  });
});
