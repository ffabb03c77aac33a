import { describe, expect, it } from "vitest";
import { PerspectiveCamera, Vector3 } from "three";
import { createDevice } from "./project";
import { applyScenePresetTo } from "./presets/apply";
import { createDefaultProject } from "./project";
import { createEditorStore } from "./editorStore";
import { quaternionFromDegrees } from "./orbit";
import {
  copyName,
  deviceRadius,
  frameAllPose,
  freeSpot,
  uniqueDeviceName,
  FRAME_FILL,
} from "./arrangement";
import { device } from "./testing/builders";
import type { Camera, Device } from "./project";

/** The largest |x| and |y| of the devices' enclosing spheres on screen, in normalised units. */
function screenExtent(
  camera: Pick<Camera, "position" | "rotation" | "fov">,
  devices: Device[],
  aspect: number,
) {
  const view = new PerspectiveCamera(camera.fov, aspect, 0.1, 1000);
  view.position.set(...camera.position);
  view.quaternion.copy(quaternionFromDegrees(camera.rotation));
  view.updateMatrixWorld();
  const right = new Vector3(1, 0, 0).applyQuaternion(view.quaternion);
  const up = new Vector3(0, 1, 0).applyQuaternion(view.quaternion);
  let x = 0;
  let y = 0;
  for (const d of devices.filter((d) => d.visible)) {
    const r = deviceRadius(d);
    for (const [axis, sign] of [
      [right, 1],
      [right, -1],
      [up, 1],
      [up, -1],
    ] as const) {
      const p = new Vector3(...d.position).addScaledVector(axis, r * sign).project(view);
      x = Math.max(x, Math.abs(p.x));
      y = Math.max(y, Math.abs(p.y));
    }
  }
  return { x, y };
}

describe("framing every visible device", () => {
  const base = {
    position: [0, 0, 38] as [number, number, number],
    rotation: [0, 0, 0] as [number, number, number],
    fov: 35,
  };
  it.each<[string, Partial<Camera>, Device[], number]>([
    ["one device off to the side", {}, [device({ position: [40, -10, 0] })], 16 / 9],
    [
      "two devices far apart, the hidden one ignored",
      {},
      [
        device({ position: [-30, 0, 0] }),
        device({ position: [30, 5, -20], scale: 2 }),
        device({ position: [500, 0, 0], visible: false }),
      ],
      16 / 9,
    ],
    [
      "a tall frame and a turned camera",
      { rotation: [-20, 35, 0] },
      [device({ position: [0, 20, 0] }), device({ position: [10, -20, 5] })],
      9 / 16,
    ],
  ])("%s fills the frame without cutting", (_name, patch, devices, aspect) => {
    const camera = { ...base, ...patch };
    const pose = frameAllPose(camera, devices, aspect)!;
    const { x, y } = screenExtent({ ...camera, position: pose.position }, devices, aspect);
    // Inside the fill share (a little slack: spheres seen off-axis look larger than flat).
    expect(Math.max(x, y)).toBeLessThanOrEqual(FRAME_FILL + 0.05);
    // And not lost in the middle: one side reaches most of the way.
    expect(Math.max(x, y)).toBeGreaterThan(FRAME_FILL * 0.75);
  });

  it("frames a scene family that the default camera cuts", () => {
    const state = { project: createDefaultProject(), selectedId: null, playhead: 0 };
    applyScenePresetTo(state, "apple-device-family");
    const { camera, devices } = state.project;
    expect(Math.max(...Object.values(screenExtent(camera, devices, 16 / 9)))).toBeGreaterThan(1);
    const pose = frameAllPose(camera, devices, 16 / 9)!;
    const after = screenExtent({ ...camera, position: pose.position }, devices, 16 / 9);
    expect(Math.max(after.x, after.y)).toBeLessThanOrEqual(FRAME_FILL + 0.05);
  });

  it("has nothing to frame without a visible device", () => {
    expect(frameAllPose(base, [device({ visible: false })], 1)).toBeNull();
  });
});

describe("placing a new device", () => {
  it("puts it beside the rightmost device without overlap, on its height", () => {
    const a = device({ position: [0, 3, -4] });
    const b = device({ position: [-20, 0, 0], modelId: "ipad-pro-11" });
    const spot = freeSpot([a, b], "iphone-17-pro", 1);
    expect(spot[1]).toBe(3);
    expect(spot[2]).toBe(-4);
    const newcomer = createDevice("iphone-17-pro");
    newcomer.position = spot;
    const distance = spot[0] - a.position[0];
    // Body widths, not the enclosing spheres: the two bodies must not touch.
    expect(distance).toBeGreaterThan(7.2);
    expect(distance).toBeLessThan(2 * deviceRadius(a) + 10);
    expect(freeSpot([], "iphone-17-pro", 1)).toEqual([0, 0, 0]);
  });
});

describe("device names", () => {
  it.each<[string[], string, string]>([
    [[], "iPhone 17 Pro", "iPhone 17 Pro"],
    [["iPhone 17 Pro"], "iPhone 17 Pro", "iPhone 17 Pro 2"],
    [["iPhone 17 Pro", "iPhone 17 Pro 2"], "iPhone 17 Pro", "iPhone 17 Pro 3"],
    [["iPhone 17 Pro", "iPhone 17 Pro 3"], "iPhone 17 Pro", "iPhone 17 Pro 2"],
  ])("with %j taken, %j becomes %j", (taken, base, expected) => {
    expect(
      uniqueDeviceName(
        taken.map((name) => ({ name })),
        base,
      ),
    ).toBe(expected);
  });

  it("numbers a copy after its stem", () => {
    const taken = ["iPhone 17 Pro", "iPhone 17 Pro 2"].map((name) => ({ name }));
    expect(copyName(taken, "iPhone 17 Pro 2")).toBe("iPhone 17 Pro 3");
    expect(copyName([...taken, { name: "Capa" }], "Capa")).toBe("Capa 2");
  });
});

describe("devices the editor adds", () => {
  it("get their own names and a free spot; copies are numbered after their stem", () => {
    const store = createEditorStore(createDefaultProject());
    store.getState().addDevice();
    store.getState().addDevice();
    const [first, second, third] = store.getState().project.devices;
    expect([first.name, second.name, third.name]).toEqual([
      "iPhone 17 Pro",
      "iPhone 17 Pro 2",
      "iPhone 17 Pro 3",
    ]);
    // Each lands right of the one before, clear of it.
    expect(second.position[0] - first.position[0]).toBeGreaterThan(7.285 * first.scale);
    expect(third.position[0] - second.position[0]).toBeGreaterThan(7.285 * second.scale);
    store.getState().duplicateDevice(second.id);
    expect(store.getState().project.devices[3].name).toBe("iPhone 17 Pro 4");
    // A position given (a drop) is kept.
    store.getState().addDevice("iphone-17-pro", { position: [1, 2, 3] });
    expect(store.getState().project.devices[4].position).toEqual([1, 2, 3]);
  });

  it("a scene family names two devices of one model apart", () => {
    const state = { project: createDefaultProject(), selectedId: null, playhead: 0 };
    applyScenePresetTo(state, "cleanphone-x-2");
    const names = state.project.devices.map((d) => d.name);
    expect(new Set(names).size).toBe(names.length);
  });
});
