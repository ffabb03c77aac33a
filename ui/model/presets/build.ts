/**
 * Turning an animation preset into ordinary tracks. Orbit arcs cannot be interpolated as
 * Cartesian positions, so a turning camera is baked into closely spaced linear samples whose
 * spacing follows the easing; small moves are left to ordinary keyframe easing.
 */
import type { EasingKind, Keyframe, Track } from "../animationTypes";
import { applyEasing } from "../animation/easing";
import { newId } from "../ids";
import { orbitToPose } from "../orbit";
import type { EulerDegrees, Vec3 } from "../project";
import {
  PRESET_DEFAULT_FOV,
  type AnimPreset,
  type PresetCameraKey,
  type PresetDeviceKey,
} from "./animations";

/** Degrees of turn per baked sample. */
export const DEGREES_PER_SAMPLE = 8;
/** Moves up to this many degrees in yaw and pitch are not baked. */
export const SMALL_MOVE_DEGREES = 3;
export const MIN_SAMPLES = 6;
export const MAX_SAMPLES = 64;

/** Steeper easings crowd their motion into part of the segment and need more samples. */
function sampleWeight(kind: EasingKind): number {
  switch (kind) {
    case "linear":
      return 1;
    case "easeIn":
    case "easeOut":
    case "bezier":
      return 3;
    default:
      return 2;
  }
}

interface CameraSample {
  t: number;
  position: Vec3;
  rotation: EulerDegrees;
  fov: number;
  kind: EasingKind;
}

export interface StartCamera {
  position: Vec3;
  rotation: EulerDegrees;
  fov: number;
}

const fovOf = (key: PresetCameraKey) => key.fov ?? PRESET_DEFAULT_FOV;
const lerp = (a: number, b: number, e: number) => a + (b - a) * e;

/** The camera a preset starts from: its first key's orbit pose and field of view. */
export function presetStartCamera(preset: AnimPreset): StartCamera {
  const first = preset.camera[0];
  const pose = orbitToPose(first);
  return { position: pose.position, rotation: pose.rotation, fov: fovOf(first) };
}

function isStaticCamera(keys: readonly PresetCameraKey[]): boolean {
  const first = keys[0];
  return keys.every(
    (k) =>
      k.yaw === first.yaw &&
      k.pitch === first.pitch &&
      k.distance === first.distance &&
      fovOf(k) === fovOf(first),
  );
}

function cameraSamples(keys: readonly PresetCameraKey[], duration: number): CameraSample[] {
  const samples: CameraSample[] = [];
  for (let i = 0; i + 1 < keys.length; i++) {
    const a = keys[i];
    const b = keys[i + 1];
    const kind = a.easing ?? "easeInOut";
    const dYaw = Math.abs(b.yaw - a.yaw);
    const dPitch = Math.abs(b.pitch - a.pitch);
    if (dYaw <= SMALL_MOVE_DEGREES && dPitch <= SMALL_MOVE_DEGREES) {
      const pose = orbitToPose(a);
      samples.push({ t: a.t * duration, ...pose, fov: fovOf(a), kind });
      continue;
    }
    const span = Math.max(dYaw, dPitch);
    const n = Math.min(
      MAX_SAMPLES,
      Math.max(MIN_SAMPLES, Math.ceil((span * sampleWeight(kind)) / DEGREES_PER_SAMPLE)),
    );
    for (let s = 0; s < n; s++) {
      const r = s / n;
      const e = applyEasing(r, { kind });
      const pose = orbitToPose({
        yaw: lerp(a.yaw, b.yaw, e),
        pitch: lerp(a.pitch, b.pitch, e),
        distance: lerp(a.distance, b.distance, e),
      });
      // Time advances evenly; the easing lives in the poses.
      samples.push({
        t: (a.t + (b.t - a.t) * r) * duration,
        ...pose,
        fov: lerp(fovOf(a), fovOf(b), e),
        kind: "linear",
      });
    }
  }
  const last = keys[keys.length - 1];
  samples.push({ t: last.t * duration, ...orbitToPose(last), fov: fovOf(last), kind: "linear" });
  return samples;
}

/** Moves each angle by whole turns to within 180 degrees of the one before it. */
export function unwrapAngles(angles: readonly number[]): number[] {
  const out: number[] = [];
  for (const angle of angles) {
    if (out.length === 0) {
      out.push(angle);
      continue;
    }
    const previous = out[out.length - 1];
    out.push(angle - 360 * Math.round((angle - previous) / 360));
  }
  return out;
}

function makeTrack(targetId: string, property: string, keyframes: Keyframe[]): Track {
  return { id: newId(), targetId, property, keyframes, enabled: true };
}

const CAMERA_PATHS: ReadonlyArray<[path: string, read: (s: CameraSample) => number]> = [
  ["position.0", (s) => s.position[0]],
  ["rotation.0", (s) => s.rotation[0]],
  ["position.1", (s) => s.position[1]],
  ["rotation.1", (s) => s.rotation[1]],
  ["position.2", (s) => s.position[2]],
  ["rotation.2", (s) => s.rotation[2]],
  ["fov", (s) => s.fov],
];

const DEVICE_PATHS: ReadonlyArray<
  [path: string, read: (k: PresetDeviceKey) => number | undefined]
> = [
  ["position.0", (k) => k.position?.[0]],
  ["position.1", (k) => k.position?.[1]],
  ["position.2", (k) => k.position?.[2]],
  ["rotation.0", (k) => k.rotation?.[0]],
  ["rotation.1", (k) => k.rotation?.[1]],
  ["rotation.2", (k) => k.rotation?.[2]],
  ["scale", (k) => k.scale],
];

/** New camera tracks (none for a static camera) and device tracks for a preset of duration `duration`. */
export function buildPresetTracks(
  preset: AnimPreset,
  duration: number,
  deviceId?: string | null,
): Track[] {
  const tracks: Track[] = [];

  if (preset.camera.length > 0 && !isStaticCamera(preset.camera)) {
    const samples = cameraSamples(preset.camera, duration);
    for (const [path, read] of CAMERA_PATHS) {
      let values = samples.map(read);
      if (path.startsWith("rotation.")) values = unwrapAngles(values);
      tracks.push(
        makeTrack(
          "camera",
          path,
          samples.map((s, i) => ({
            id: newId(),
            t: s.t,
            value: values[i],
            easing: { kind: s.kind },
          })),
        ),
      );
    }
  }

  if (deviceId && preset.aparelho) {
    for (const [path, read] of DEVICE_PATHS) {
      const keyframes: Keyframe[] = [];
      for (const key of preset.aparelho) {
        const value = read(key);
        if (value === undefined) continue;
        keyframes.push({
          id: newId(),
          t: key.t * duration,
          value,
          easing: { kind: key.easing ?? "easeInOut" },
        });
      }
      if (keyframes.length >= 2) tracks.push(makeTrack(deviceId, path, keyframes));
    }
  }

  return tracks;
}
