/**
 * Evaluation: the value of a track at a time, and the whole project resolved at a time.
 * Runs for every drawn and exported frame, so it copies only what tracks change: a record
 * without animated values comes back as the very same object, and screen media is never copied.
 */
import {
  BACKGROUND_TARGET,
  CAMERA_TARGET,
  type BezierPoints,
  type EasingKind,
  type Keyframe,
  type Track,
} from "../animationTypes";
import type { Background, Camera, Device, Environment, Light, Project } from "../project";
import { backgroundChannels, backgroundFromChannels } from "./background";
import { applyEasing, DEFAULT_BEZIER, solveCubicBezier } from "./easing";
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
  return segmentValue(keys[lo], keys[hi], t);
}

/** The value between two neighbouring keys, shaped by the easing of the left one. */
function segmentValue(a: Keyframe, b: Keyframe, t: number): number {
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

/** A property path split into steps, checked once. */
interface PathPlan {
  steps: readonly string[];
  /** Which steps are list indices ("0", "1", …). */
  indices: readonly boolean[];
  /** False when a step could reach an object's prototype: such a path is never written. */
  safe: boolean;
  /** The common shapes, "field" and "field.index", written without the general walk. */
  field: string;
  /** The list index of a "field.index" path; -1 for a plain field; -2 for any other shape. */
  index: number;
}

const FORBIDDEN_STEPS = new Set(["__proto__", "prototype", "constructor"]);
const INDEX_STEP = /^(0|[1-9]\d*)$/;

const pathPlans = new Map<string, PathPlan>();
function planPath(path: string): PathPlan {
  let plan = pathPlans.get(path);
  if (!plan) {
    const steps = path.split(".");
    const indices = steps.map((step) => INDEX_STEP.test(step));
    const safe = steps.every((step) => step !== "" && !FORBIDDEN_STEPS.has(step));
    let index = -2;
    if (safe && steps.length === 1) index = -1;
    else if (safe && steps.length === 2 && indices[1]) index = Number(steps[1]);
    plan = { steps, indices, safe, field: steps[0], index };
    if (pathPlans.size >= 4096) pathPlans.clear();
    pathPlans.set(path, plan);
  }
  return plan;
}

const hasOwn = (node: object, key: string) => Object.prototype.hasOwnProperty.call(node, key);

/** True when the path walks existing own fields to a number. */
function canWrite(root: object, plan: PathPlan): boolean {
  const { steps, indices } = plan;
  let node: unknown = root;
  for (let i = 0; i < steps.length; i++) {
    if (node === null || typeof node !== "object") return false;
    if (Array.isArray(node) && !indices[i]) return false;
    if (!hasOwn(node, steps[i])) return false;
    node = (node as Record<string, unknown>)[steps[i]];
  }
  return typeof node === "number";
}

/**
 * Writes a number over an existing number at a path. Track properties come from files, so the
 * walk follows existing own fields only (list entries by index), never reaches a prototype and
 * never replaces something that is not a number. With `copied`, each list or record entered is
 * first replaced by a shallow copy (once: `copied` remembers the copies made), so the record the
 * root was copied from stays untouched.
 */
function writePlan(root: object, plan: PathPlan, value: number, copied?: object[]): boolean {
  if (!plan.safe) return false;
  // Check the whole walk first, so nothing is copied for a path that ends nowhere.
  if (copied && !canWrite(root, plan)) return false;
  const { steps, indices } = plan;
  let node = root as Record<string, unknown>;
  const last = steps.length - 1;
  for (let i = 0; i <= last; i++) {
    const step = steps[i];
    if (Array.isArray(node) ? !indices[i] : false) return false;
    if (!hasOwn(node, step)) return false;
    let child = node[step];
    if (i === last) {
      if (typeof child !== "number") return false;
      node[step] = value;
      return true;
    }
    if (child === null || typeof child !== "object") return false;
    if (copied && !copied.includes(child)) {
      child = Array.isArray(child) ? copyList(child) : copyFields(child as object);
      copied.push(child as object);
      node[step] = child;
    }
    node = child as Record<string, unknown>;
  }
  return false;
}

/** Writes a number at a dotted path of a record the caller owns; see `writePlan` for the rules. */
export function writePath(record: object, path: string, value: number): boolean {
  return writePlan(record, planPath(path), value);
}

/** A track prepared for evaluation on every frame. */
interface PlannedTrack {
  track: Track;
  targetId: string;
  property: string;
  path: PathPlan;
  /** Key times side by side, so the search does not visit every key record. */
  times: Float64Array | null;
  timesOf: Keyframe[] | null;
  /**
   * Values and easings side by side too, kept only for frozen keys (every published project is
   * frozen by the store): nothing can change them behind the cache's back.
   */
  values: Float64Array | null;
  kinds: Uint8Array | null;
  beziers: (BezierPoints | undefined)[] | null;
  /** Index of the segment found last time. */
  segment: number;
}

interface TracksPlan {
  order: PlannedTrack[];
  byTarget: Map<string, PlannedTrack[]>;
}

/**
 * Track lists are immutable once published, so the grouping of a project's tracks by target is
 * worked out once per list. The plan is still checked against the list on every use, which keeps
 * it right for lists changed in place while a project is being built.
 */
const plans = new WeakMap<Track[], TracksPlan>();

function planTracks(tracks: Track[]): TracksPlan {
  const cached = plans.get(tracks);
  if (cached && cached.order.length === tracks.length) {
    let valid = true;
    for (let i = 0; i < tracks.length; i++) {
      const entry = cached.order[i];
      const track = tracks[i];
      if (
        entry.track !== track ||
        entry.targetId !== track.targetId ||
        entry.property !== track.property
      ) {
        valid = false;
        break;
      }
    }
    if (valid) return cached;
  }
  const order: PlannedTrack[] = tracks.map((track) => ({
    track,
    targetId: track.targetId,
    property: track.property,
    path: planPath(track.property),
    times: null,
    timesOf: null,
    values: null,
    kinds: null,
    beziers: null,
    segment: 0,
  }));
  const byTarget = new Map<string, PlannedTrack[]>();
  for (const entry of order) {
    const list = byTarget.get(entry.targetId);
    if (list) list.push(entry);
    else byTarget.set(entry.targetId, [entry]);
  }
  const plan = { order, byTarget };
  plans.set(tracks, plan);
  return plan;
}

const KIND_CODES: Record<EasingKind, number> = {
  hold: 0,
  linear: 1,
  easeIn: 2,
  easeOut: 3,
  easeInOut: 4,
  bezier: 5,
};
const UNKNOWN_KIND = 1;

/** `applyEasing` by kind code, for the frozen fast path. */
function easeByCode(code: number, p: number, bezier: BezierPoints | undefined): number {
  switch (code) {
    case 0:
      return p >= 1 ? 1 : 0;
    case 2:
      return p * p * p;
    case 3: {
      const q = 1 - p;
      return 1 - q * q * q;
    }
    case 4: {
      if (p < 0.5) return 4 * p * p * p;
      const q = -2 * p + 2;
      return 1 - (q * q * q) / 2;
    }
    case 5: {
      const b = bezier ?? DEFAULT_BEZIER;
      return solveCubicBezier(p, b[0], b[1], b[2], b[3]);
    }
    default:
      return p;
  }
}

function isFrozenKeys(track: Track, keys: Keyframe[]): boolean {
  if (!Object.isFrozen(track) || !Object.isFrozen(keys)) return false;
  return keys.every(
    (k) =>
      Object.isFrozen(k) &&
      Object.isFrozen(k.easing) &&
      (k.easing.bezier === undefined || Object.isFrozen(k.easing.bezier)),
  );
}

/**
 * Prepared arrays of frozen key lists. An edit publishes a new track list, and so new plans, but
 * leaves every other track's keys as they were: those keep their arrays instead of being
 * prepared again on the first evaluation after each edit.
 */
const preparedKeys = new WeakMap<
  Keyframe[],
  Pick<PlannedTrack, "times" | "values" | "kinds" | "beziers">
>();

function prepareKeys(entry: PlannedTrack): void {
  const keys = entry.track.keyframes;
  if (entry.times !== null && entry.timesOf === keys && entry.times.length === keys.length) return;
  const known = preparedKeys.get(keys);
  if (known) {
    Object.assign(entry, known);
    entry.timesOf = keys;
    return;
  }
  const n = keys.length;
  const times = new Float64Array(n);
  for (let i = 0; i < n; i++) times[i] = keys[i].t;
  entry.times = times;
  entry.timesOf = keys;
  entry.values = entry.kinds = entry.beziers = null;
  if (isFrozenKeys(entry.track, keys)) {
    const values = new Float64Array(n);
    const kinds = new Uint8Array(n);
    const beziers: (BezierPoints | undefined)[] = new Array(n);
    for (let i = 0; i < n; i++) {
      values[i] = keys[i].value;
      const kind = keys[i].easing.kind;
      kinds[i] = Object.prototype.hasOwnProperty.call(KIND_CODES, kind)
        ? KIND_CODES[kind]
        : UNKNOWN_KIND;
      beziers[i] = keys[i].easing.bezier;
    }
    entry.values = values;
    entry.kinds = kinds;
    entry.beziers = beziers;
    preparedKeys.set(keys, { times, values, kinds, beziers });
  }
}

/** `evaluateTrack` over the prepared key arrays. */
function evaluatePlanned(entry: PlannedTrack, t: number): number | undefined {
  const track = entry.track;
  const keys = track.keyframes;
  const n = keys.length;
  if (!track.enabled || n === 0) return undefined;
  prepareKeys(entry);
  const times = entry.times!;
  const values = entry.values;
  if (values !== null) {
    if (n === 1 || t <= times[0]) return values[0];
    if (t >= times[n - 1]) return values[n - 1];
  } else {
    if (n === 1 || t <= keys[0].t) return keys[0].value;
    if (t >= keys[n - 1].t) return keys[n - 1].value;
  }
  // Frames in order mostly fall in the segment of the frame before: try it before searching.
  let lo = entry.segment;
  let hi = lo + 1;
  if (!(hi < n && times[lo] <= t && t < times[hi])) {
    lo = 0;
    hi = n - 1;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (times[mid] <= t) lo = mid;
      else hi = mid;
    }
    entry.segment = lo;
  }
  if (values !== null) {
    const span = times[hi] - times[lo];
    if (span <= 0) return values[hi];
    const e = easeByCode(entry.kinds![lo], (t - times[lo]) / span, entry.beziers![lo]);
    return values[lo] + (values[hi] - values[lo]) * e;
  }
  const a = keys[lo];
  const b = keys[hi];
  // Keys changed in place since the times were taken: search the keys themselves.
  if (!(a.t <= t && t < b.t)) {
    entry.times = null;
    return evaluateTrack(track, t);
  }
  return segmentValue(a, b, t);
}

/*
 * Shallow copies. Published projects are frozen, and V8 copies frozen objects and lists through
 * its slow paths (spread and slice of a frozen record cost tens of times more), so the records
 * evaluation copies on every frame are rebuilt field by field from their known shapes. A record
 * whose fields differ from the known shape is copied generically.
 */

function copyList<T>(list: readonly T[]): T[] {
  const out = new Array<T>(list.length);
  for (let i = 0; i < list.length; i++) out[i] = list[i];
  return out;
}

function copyFields<T extends object>(record: T): T {
  const out = {} as Record<string, unknown>;
  for (const key of Object.keys(record)) out[key] = (record as Record<string, unknown>)[key];
  return out as T;
}

const CAMERA_FIELDS = 5;
function copyCamera(c: Camera): Camera {
  if (Object.keys(c).length !== CAMERA_FIELDS) return copyFields(c);
  return {
    position: c.position,
    rotation: c.rotation,
    fov: c.fov,
    dof: c.dof,
    motionBlur: c.motionBlur,
  };
}

const LIGHT_FIELDS = 7;
function copyLight(l: Light): Light {
  if (Object.keys(l).length !== LIGHT_FIELDS) return copyFields(l);
  return {
    id: l.id,
    name: l.name,
    color: l.color,
    azimuth: l.azimuth,
    elevation: l.elevation,
    intensity: l.intensity,
    size: l.size,
  };
}

const DEVICE_FIELDS = 17;
function copyDevice(d: Device): Device {
  const cover = d.coverMedia !== undefined;
  if (Object.keys(d).length !== DEVICE_FIELDS + (cover ? 1 : 0)) return copyFields(d);
  const copy: Device = {
    id: d.id,
    modelId: d.modelId,
    name: d.name,
    orientation: d.orientation,
    position: d.position,
    rotation: d.rotation,
    scale: d.scale,
    color: d.color,
    clay: d.clay,
    clayColor: d.clayColor,
    shadow: d.shadow,
    glassReflections: d.glassReflections,
    opacity: d.opacity,
    media: d.media,
    siteTime: d.siteTime,
    lidOpen: d.lidOpen,
    visible: d.visible,
  };
  if (cover) copy.coverMedia = d.coverMedia;
  return copy;
}

/** The channel record is made fresh for each evaluation and can be written as it is. */
const ownRecord = <T>(record: T): T => record;

/** The record with its animated values written, or the record itself when none applies. */
function applyPlanned<T extends object>(
  record: T,
  entries: PlannedTrack[] | undefined,
  t: number,
  copyRecord: (record: T) => T,
): T {
  if (!entries) return record;
  const stored = record as Record<string, unknown>;
  let copy: Record<string, unknown> | undefined;
  let copied: object[] | undefined;
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i];
    const path = entry.path;
    // Only paths that end on a stored number are written (inherited members such as functions
    // or the prototype are never numbers), so a track naming nothing leaves the record as it is.
    let list: unknown;
    if (path.index === -1) {
      if (typeof stored[path.field] !== "number") continue;
    } else if (path.index >= 0) {
      list = stored[path.field];
      if (!Array.isArray(list) || path.index >= list.length || typeof list[path.index] !== "number")
        continue;
    } else if (!path.safe || !canWrite(record, path)) {
      continue;
    }
    const value = evaluatePlanned(entry, t);
    if (value === undefined) continue;
    // Only the record and the lists or records a path enters are copied; screen media and every
    // other field are shared with the stored record.
    if (copy === undefined) copy = copyRecord(record) as Record<string, unknown>;
    if (path.index === -1) {
      copy[path.field] = value;
    } else if (path.index >= 0) {
      let target = copy[path.field] as number[];
      if (target === list) {
        target = copyList(target);
        copy[path.field] = target;
      }
      target[path.index] = value;
    } else {
      writePlan(copy, path, value, (copied ??= []));
    }
  }
  return (copy as T | undefined) ?? record;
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
  const { byTarget } = planTracks(project.tracks);

  const camera = applyPlanned(project.camera, byTarget.get(CAMERA_TARGET), t, copyCamera);
  const lights = mapShared(project.lights, (light) =>
    applyPlanned(light, byTarget.get(lightTargetId(light.id)), t, copyLight),
  );
  const devices = mapShared(project.devices, (device) =>
    applyPlanned(device, byTarget.get(device.id), t, copyDevice),
  );

  let background = project.background;
  const backgroundTracks = byTarget.get(BACKGROUND_TARGET);
  if (backgroundTracks && (background.type === "color" || background.type === "gradient")) {
    const channels = applyPlanned(backgroundChannels(background), backgroundTracks, t, ownRecord);
    background = backgroundFromChannels(background, channels);
  }

  return { camera, lights, devices, background, environment: project.environment };
}
