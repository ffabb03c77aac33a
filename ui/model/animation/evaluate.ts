/**
 * Evaluation: the value of a track at a time, and the whole project resolved at a time.
 * Runs for every drawn and exported frame, so it copies only what tracks change: a record
 * without animated values comes back as the very same object, and screen media is never copied.
 */
import { BACKGROUND_TARGET, CAMERA_TARGET, type Track } from "../animationTypes";
import type { Background, Camera, Device, Environment, Light, Project } from "../project";
import { backgroundChannels, backgroundFromChannels } from "./background";
import { applyEasing } from "./easing";
import { lightTargetId } from "./targets";

/** What every renderer, panel and exporter draws: the project's scene at one time. */
export interface EvaluatedScene {
  camera: Camera;
  lights: Light[];
  devices: Device[];
  background: Background;
  environment: Environment;
}

/** The animated value of a track at `t`, or undefined when the stored value stands. */
export function evaluateTrack(track: Track, t: number): number | undefined {
  const keys = track.keyframes;
  if (!track.enabled || keys.length === 0) return undefined;
  const first = keys[0];
  if (keys.length === 1 || t <= first.t) return first.value;
  const last = keys[keys.length - 1];
  if (t >= last.t) return last.value;

  let lo = 0;
  let hi = keys.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (keys[mid].t <= t) lo = mid;
    else hi = mid;
  }
  const a = keys[lo];
  const b = keys[hi];
  const span = b.t - a.t;
  // Two keys at one time (moved onto each other) leave no segment to interpolate: the later wins.
  if (span <= 0) return b.value;
  const e = applyEasing((t - a.t) / span, a.easing);
  return a.value + (b.value - a.value) * e;
}

/** Animated values keyed "targetId.property", in track order; a later track for the same key wins. */
export function sampleTracks(project: Project, t: number): Map<string, number> {
  const values = new Map<string, number>();
  for (const track of project.tracks) {
    const v = evaluateTrack(track, t);
    if (v !== undefined) values.set(`${track.targetId}.${track.property}`, v);
  }
  return values;
}

/** The latest keyframe time of every track (disabled ones too), 0 without keys. */
export function projectEndTime(project: Pick<Project, "tracks">): number {
  let end = 0;
  for (const track of project.tracks) {
    const keys = track.keyframes;
    if (keys.length > 0 && keys[keys.length - 1].t > end) end = keys[keys.length - 1].t;
  }
  return end;
}

type Override = [path: string, value: number];

const splitCache = new Map<string, readonly string[]>();
function splitPath(path: string): readonly string[] {
  let steps = splitCache.get(path);
  if (!steps) {
    steps = path.split(".");
    if (splitCache.size < 4096) splitCache.set(path, steps);
  }
  return steps;
}

const FORBIDDEN_STEPS = new Set(["__proto__", "prototype", "constructor"]);

/**
 * Writes a value at a dotted path of a freshly copied record. Track properties come from files,
 * so the walk only follows existing own fields and never reaches an object's prototype.
 */
export function writePath(record: object, path: string, value: number): void {
  const steps = splitPath(path);
  let node: unknown = record;
  for (let i = 0; i < steps.length; i++) {
    const step = steps[i];
    if (node === null || typeof node !== "object" || FORBIDDEN_STEPS.has(step)) return;
    if (!Object.prototype.hasOwnProperty.call(node, step)) return;
    if (i === steps.length - 1) {
      (node as Record<string, unknown>)[step] = value;
      return;
    }
    node = (node as Record<string, unknown>)[step];
  }
}

/** Deep copy of plain JSON-like data. */
function cloneData<T>(value: T): T {
  if (Array.isArray(value)) return value.map(cloneData) as T;
  if (value !== null && typeof value === "object") {
    const copy: Record<string, unknown> = {};
    for (const key of Object.keys(value))
      copy[key] = cloneData((value as Record<string, unknown>)[key]);
    return copy as T;
  }
  return value;
}

function applyOverrides<T extends object>(record: T, overrides: Override[] | undefined): T {
  if (!overrides) return record;
  const copy = cloneData(record);
  for (const [path, value] of overrides) writePath(copy, path, value);
  return copy;
}

function applyDeviceOverrides(device: Device, overrides: Override[] | undefined): Device {
  if (!overrides) return device;
  // Screen media can hold data URLs of many megabytes: it is shared, never copied.
  const { media, coverMedia, ...rest } = device;
  const copy = applyOverrides(rest, overrides) as Device;
  copy.media = media;
  if (coverMedia !== undefined) copy.coverMedia = coverMedia;
  return copy;
}

/** Animated values grouped by target id, in track order. */
function overridesByTarget(project: Project, t: number): Map<string, Override[]> {
  const byTarget = new Map<string, Override[]>();
  for (const track of project.tracks) {
    const v = evaluateTrack(track, t);
    if (v === undefined) continue;
    let list = byTarget.get(track.targetId);
    if (!list) byTarget.set(track.targetId, (list = []));
    list.push([track.property, v]);
  }
  return byTarget;
}

/** Maps a list, handing back the list itself when every element came back unchanged. */
function mapShared<T>(list: T[], map: (item: T) => T): T[] {
  let result: T[] | undefined;
  for (let i = 0; i < list.length; i++) {
    const mapped = map(list[i]);
    if (result) result.push(mapped);
    else if (mapped !== list[i]) {
      result = list.slice(0, i);
      result.push(mapped);
    }
  }
  return result ?? list;
}

export function evaluateProject(project: Project, t: number): EvaluatedScene {
  const overrides = overridesByTarget(project, t);

  const camera = applyOverrides(project.camera, overrides.get(CAMERA_TARGET));
  const lights = mapShared(project.lights, (light) =>
    applyOverrides(light, overrides.get(lightTargetId(light.id))),
  );
  const devices = mapShared(project.devices, (device) =>
    applyDeviceOverrides(device, overrides.get(device.id)),
  );

  let background = project.background;
  const backgroundOverrides = overrides.get(BACKGROUND_TARGET);
  if (backgroundOverrides && (background.type === "color" || background.type === "gradient")) {
    const channels = backgroundChannels(background);
    for (const [path, value] of backgroundOverrides) writePath(channels, path, value);
    background = backgroundFromChannels(background, channels);
  }

  return { camera, lights, devices, background, environment: project.environment };
}
