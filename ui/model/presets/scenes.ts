/**
 * Scene families: fixed arrangements of several devices that replace the devices of a scene.
 * Positions are scene units, rotations degrees.
 */
import { findDeviceModel } from "../catalog";
import type { DeviceModel } from "../catalog";
import type { EulerDegrees, Vec3 } from "../project";

export interface ScenePresetDevice {
  modelId: string;
  position: Vec3;
  rotation: EulerDegrees;
}

export interface ScenePreset {
  id: string;
  /** Shown as is, never translated. */
  name: string;
  icon: string;
  devices: ScenePresetDevice[];
}

type Row = [modelId: string, position: Vec3, rotation: EulerDegrees];

function family(id: string, name: string, rows: Row[]): ScenePreset {
  return {
    id,
    name,
    icon: `/icons/${id}.png`,
    devices: rows.map(([modelId, position, rotation]) => ({ modelId, position, rotation })),
  };
}

const iphoneUp45: Row = ["iphone-12-pro", [12.112, -7.127, 7.71], [-89.19, -0.51, -32.48]];

/** Every built-in family, in listing order. */
export const allScenePresets: readonly ScenePreset[] = [
  family("apple-device-family", "Familia Apple", [
    ["iphone-16-pro", [19.951, 7.83, -11.027], [0, 0, 0]],
    ["macbook-pro-m3-14-inch", [-12.383, 14.58, -11.435], [0, 0, 0]],
    ["watch-series-7-45-mm", [16.363, 4.081, -5.075], [0, 0, 0]],
    ["ipad-pro-11", [9.36, 12.103, -12.348], [0, 0, 34.04]],
  ]),
  family("cleanphone-x-2", "CleanPhone ×2", [
    ["cleanphone", [4.5, 4.22, 0.472], [0, 0, -180]],
    ["cleanphone", [-4.5, -4.22, 0.402], [0, 0, 0]],
  ]),
  family("family-iphonedown-macbook", "iPhone deitado + MacBook", [
    ["iphone-12-pro", [20.904, -8.269, 0.072], [-90, 0, 0]],
    ["macbook-16", [0.331, -0.814, -12.379], [-28.59, 0, 0]],
  ]),
  family("family-iphonefloatx-macbook", "iPhone flutuando + MacBook", [
    ["iphone-12-pro", [9.806, 4.205, 3.57], [-26.82, 6.1, 13.2]],
    ["macbook-16", [0.331, -1.4, -13.027], [-33.7, 0, 0]],
  ]),
  family("family-iphoneout-macbook", "iPhone à frente + MacBook", [
    ["iphone-12-pro", [19.858, -1.159, 4.025], [0, 90, 0]],
    ["macbook-16", [0.331, 0.732, -9.771], [-10.8, 0, 0]],
  ]),
  family("family-iphoneup-macbook", "iPhone em pé + MacBook", [
    ["iphone-12-pro", [19.474, -1.159, -5.843], [0, 0, 0]],
    ["macbook-16", [0.331, 1.413, -5.54], [14.44, 0, 0]],
  ]),
  family("family-iphoneup45-macbook", "iPhone em pé 45° + MacBook", [
    iphoneUp45,
    ["macbook-16", [0.372, 0.918, -13.313], [-21.8, 0, 0]],
  ]),
  family("family-phone-on-macbook", "iPhone sobre MacBook", [
    iphoneUp45,
    ["macbook-16", [0.372, 1.886, -11.434], [-10.8, 0, 0]],
  ]),
  family("flow-3", "Flow 3", [
    ["iphone-11-pro", [0.006, 0.845, 0.746], [0, 0, 0]],
    ["iphone-11-pro", [-9.994, 0.845, 0.746], [0, 0, 0]],
    ["iphone-11-pro", [10.006, 0.845, 0.746], [0, 0, 0]],
  ]),
  family("iphone-12-pro-double", "iPhone 12 Pro ×2", [
    ["iphone-12-pro", [0, -1.648, 1.943], [0, 0, 0]],
    ["iphone-12-pro", [0, 1.33, -3.091], [-180, 0, -180]],
  ]),
  family("iphone-12-pro-triple", "iPhone 12 Pro ×3", [
    ["iphone-12-pro", [-6.166, 5.612, 0.398], [0, 90, 0]],
    ["iphone-12-pro", [0, -1.648, 1.943], [0, 0, 0]],
    ["iphone-12-pro", [0, 1.33, -3.091], [-180, 0, -180]],
  ]),
  family("iphone-12-toss-up", "iPhone 12 no ar", [
    ["iphone12-2020", [-8.772, 2.307, -0.142], [-3.23, 36.18, -3.42]],
    ["iphone12-2020", [1.281, -4.252, 3.541], [-24.62, -4.31, -19.66]],
    ["iphone12-2020", [-5.342, -4.642, 1.735], [-14.96, 7.45, -12.87]],
    ["iphone12-2020", [9.66, -1.089, 1.153], [-26.29, -17.05, -7.87]],
  ]),
];

/** Families that can be built: at least one device, every model known and not hidden. */
export function offeredFamilies(
  families: readonly ScenePreset[],
  findModel: (id: string) => Pick<DeviceModel, "hidden"> | undefined,
): ScenePreset[] {
  return families.filter(
    (f) =>
      f.devices.length > 0 &&
      f.devices.every((d) => {
        const model = findModel(d.modelId);
        return model !== undefined && !model.hidden;
      }),
  );
}

/** The families the picker offers, checked once against the catalog at start. */
export const scenePresets: readonly ScenePreset[] = offeredFamilies(
  allScenePresets,
  findDeviceModel,
);

export function findScenePreset(id: string): ScenePreset | undefined {
  return scenePresets.find((f) => f.id === id);
}
