import { Euler, Vector3 } from "three";

/** Distance of the lights for an empty scene; `size` 1 gives an 18-unit softbox there. */
export const REFERENCE_DISTANCE = 40;
export const KEY_LIGHT_FACTOR = 3.2;
const SOFTBOX_SIDE_FACTOR = 18;
const SOFTBOX_POWER_FACTOR = 35;
export const MIN_LIGHT_SIZE = 0.15;
export const MAX_LIGHT_SIZE = 3;

/** The fields of a project light that shape the picture. */
export interface LightShape {
  azimuth: number;
  elevation: number;
  intensity: number;
  size?: number;
}

/** The fields of a device that decide how far the scene reaches. */
export interface PlacedDevice {
  modelId: string;
  position: readonly number[];
  scale?: number;
  visible?: boolean;
}

export interface BodySize {
  width: number;
  height: number;
  depth: number;
}

export type BodyLookup = (modelId: string) => BodySize | undefined;

const DEG = Math.PI / 180;

function clampSize(size: number | undefined): number {
  const s = size === undefined || !Number.isFinite(size) ? 1 : size;
  return Math.min(MAX_LIGHT_SIZE, Math.max(MIN_LIGHT_SIZE, s));
}

function finite(n: number | undefined, fallback = 0): number {
  return n !== undefined && Number.isFinite(n) ? n : fallback;
}

/** Unit vector from the origin toward the light. */
export function lightDirection(light: LightShape): Vector3 {
  const a = finite(light.azimuth) * DEG;
  const e = finite(light.elevation) * DEG;
  return new Vector3(Math.cos(e) * Math.sin(a), Math.sin(e), Math.cos(e) * Math.cos(a));
}

/**
 * How far the visible devices reach from the origin: the largest distance of a
 * device centre plus half its scaled body diagonal. Devices whose model is not
 * in the catalog, or with non-finite numbers, are left out rather than letting
 * one bad value push every light to infinity.
 */
export function sceneRadius(devices: readonly PlacedDevice[], bodyOf: BodyLookup): number {
  let radius = 0;
  for (const d of devices) {
    if (d.visible === false) continue;
    const body = bodyOf(d.modelId);
    if (!body) continue;
    const scale = d.scale === undefined || d.scale === 0 ? 1 : d.scale;
    const [x = 0, y = 0, z = 0] = d.position;
    const r =
      Math.hypot(x, y, z) + 0.5 * Math.hypot(body.width, body.height, body.depth) * Math.abs(scale);
    if (Number.isFinite(r) && r > radius) radius = r;
  }
  return radius;
}

export function lightDistance(radius: number): number {
  return radius > 0 && Number.isFinite(radius)
    ? Math.max(radius * 1.7, radius + 6)
    : REFERENCE_DISTANCE;
}

export function lightPosition(light: LightShape, distance = REFERENCE_DISTANCE): Vector3 {
  return lightDirection(light).multiplyScalar(distance);
}

export function softboxSize(light: LightShape, distance = REFERENCE_DISTANCE): number {
  return (SOFTBOX_SIDE_FACTOR * clampSize(light.size) * distance) / REFERENCE_DISTANCE;
}

/** A larger softbox spreads the same power over a larger area. */
export function softboxIntensity(light: LightShape): number {
  const s = clampSize(light.size);
  return (SOFTBOX_POWER_FACTOR * Math.max(0, finite(light.intensity))) / (s * s);
}

export function keyLightIntensity(light: LightShape): number {
  return KEY_LIGHT_FACTOR * Math.max(0, finite(light.intensity));
}

/** The studio turns with the first light, plus the environment's own yaw (radians). */
export function environmentRotationFor(first: LightShape | undefined, rotation: number): Euler {
  const e = first ? finite(first.elevation) * DEG : 0;
  const a = first ? finite(first.azimuth) * DEG : 0;
  return new Euler(e, -a + finite(rotation), 0, "YXZ");
}

/** The shadow camera box of the shadow-casting key light at distance d. */
export function shadowCameraBox(d: number) {
  return {
    near: 1,
    far: 2.25 * d,
    left: -0.65 * d,
    right: 0.65 * d,
    top: 0.65 * d,
    bottom: -0.65 * d,
  };
}

export interface ShadowDevice extends PlacedDevice {
  shadow?: "none" | "soft" | "hard";
  /** Degrees, X-Y-Z; a turned body reaches lower than its upright half height. */
  rotation?: readonly number[];
  orientation?: "portrait" | "landscape";
}

/** How far the body reaches below its centre, turned as it is. */
function reachBelow(d: ShadowDevice, body: BodySize): number {
  const scale = d.scale === undefined ? 1 : d.scale;
  const [w, h] =
    d.orientation === "landscape" ? [body.height, body.width] : [body.width, body.height];
  const r = d.rotation ?? [0, 0, 0];
  const e = new Euler(
    (finite(r[0]) * Math.PI) / 180,
    (finite(r[1]) * Math.PI) / 180,
    (finite(r[2]) * Math.PI) / 180,
    "XYZ",
  );
  // The world-up components of the body's turned axes.
  const ax = new Vector3(1, 0, 0).applyEuler(e).y;
  const ay = new Vector3(0, 1, 0).applyEuler(e).y;
  const az = new Vector3(0, 0, 1).applyEuler(e).y;
  return ((Math.abs(ax) * w + Math.abs(ay) * h + Math.abs(az) * body.depth) / 2) * scale;
}

export interface GroundShadow {
  height: number;
  opacity: number;
}

/**
 * The ground plane under the devices: its height sits below the lowest visible
 * body, casting or not (the plane hides what lies under it), and its strength
 * fades as the devices rise away from it. None when no device casts a shadow.
 */
export function groundShadow(
  devices: readonly ShadowDevice[],
  bodyOf: BodyLookup,
): GroundShadow | null {
  const casters = devices.filter((d) => d.visible !== false && d.shadow !== "none");
  if (casters.length === 0) return null;
  let lowest = Infinity;
  for (const d of devices) {
    if (d.visible === false) continue;
    const body = bodyOf(d.modelId);
    if (!body) continue;
    const bottom = finite(d.position[1]) - reachBelow(d, body);
    if (Number.isFinite(bottom)) lowest = Math.min(lowest, bottom);
  }
  if (lowest === Infinity) lowest = 99;
  const g = Math.min(-9, lowest - 0.8);
  const gap = Math.max(0, lowest - g);
  const fade = Math.min(1, Math.max(0.12, 1 - gap / 26));
  const kind = devices.find((d) => d.shadow !== "none")?.shadow ?? "soft";
  return { height: g, opacity: (kind === "hard" ? 0.3 : 0.15) * fade };
}
