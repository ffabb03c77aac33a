/**
 * Repairs of a project read from a file, after its upgrade. A file edited by hand, written by
 * a faulty release or cut short in places may lack settings or hold values no frame can be
 * drawn from; those that have an obvious value are given it here, so the project opens and
 * evaluates. Everything else stays exactly as stored.
 */
import type { Easing, Keyframe, Track } from "../animationTypes";
import { findDeviceModel } from "../catalog";
import { newId } from "../ids";
import {
  createDefaultCamera,
  createDefaultEnvironment,
  createLight,
  DEFAULT_CLAY_COLOR,
  type Background,
  type Camera,
  type Device,
  type Environment,
  type Light,
  type Project,
} from "../project";

type Json = Record<string, unknown>;

/** The editor's rate for a project whose rate is unusable. */
const DEFAULT_FPS = 60;
/** The shortest duration the editor gives a project. */
const MIN_DURATION = 0.1;
/** What a colour that is not "#" and six hexadecimal digits reads as wherever it is animated. */
/** What a background colour that cannot be read counts as (animation reads it the same way). */
export const UNREADABLE_COLOR = "#000000";
const HEX_COLOR = /^\s*#?[0-9a-fA-F]{6}\s*$/;

const isRecord = (v: unknown): v is Json =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const isFiniteNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const numberOr = (v: unknown, fallback: number) => (isFiniteNumber(v) ? v : fallback);
const textOr = (v: unknown, fallback: string) => (typeof v === "string" ? v : fallback);
const idOr = (v: unknown) => (typeof v === "string" ? v : newId());
const colorOr = (v: unknown) => (typeof v === "string" && HEX_COLOR.test(v) ? v : UNREADABLE_COLOR);

/** Every numeric field of `defaults` that the record lacks or holds unusably takes the default. */
function fillNumbers<T extends object>(record: Json, defaults: T): void {
  for (const [field, value] of Object.entries(defaults)) {
    if (typeof value === "number") record[field] = numberOr(record[field], value);
  }
}

function normalizeEasing(easing: unknown): Easing {
  // A bare kind name is read as that kind; anything without a kind moves straight.
  if (typeof easing === "string") return { kind: easing as Easing["kind"] };
  if (!isRecord(easing) || typeof easing.kind !== "string") return { kind: "linear" };
  const next = { ...easing } as Json;
  const b = next.bezier;
  if (b !== undefined && !(Array.isArray(b) && b.length === 4 && b.every(isFiniteNumber))) {
    delete next.bezier;
  }
  return next as unknown as Easing;
}

function normalizeTrack(track: Track): Track {
  const keyframes = track.keyframes.map((k): Keyframe => ({
    ...k,
    id: idOr(k.id),
    t: Math.max(0, k.t),
    easing: normalizeEasing(k.easing),
  }));
  // Stable: keys at one time keep their stored order.
  keyframes.sort((a, b) => a.t - b.t);
  return { ...track, id: idOr(track.id), keyframes };
}

function normalizeLight(light: Light, n: number): Light {
  const next = { ...light } as unknown as Json;
  const defaults = createLight(n, idOr(next.id));
  fillNumbers(next, defaults);
  next.id = defaults.id;
  next.name = textOr(next.name, defaults.name);
  next.color = textOr(next.color, defaults.color);
  return next as unknown as Light;
}

function normalizeDevice(device: Device): Device {
  const next = { ...device } as unknown as Json;
  const model = findDeviceModel(device.modelId);
  fillNumbers(next, { opacity: 1, siteTime: 0, lidOpen: 1 });
  next.name = textOr(next.name, model?.name ?? device.modelId);
  next.color = textOr(next.color, model?.colors[0].hex ?? UNREADABLE_COLOR);
  next.clayColor = textOr(next.clayColor, DEFAULT_CLAY_COLOR);
  if (typeof next.visible !== "boolean") next.visible = true;
  // Anything but a plain true reads as unlocked, and unlocked is written as no field at all.
  if (next.locked !== true) delete next.locked;
  return next as unknown as Device;
}

function normalizeCamera(camera: Camera): Camera {
  const defaults = createDefaultCamera();
  const next = { ...camera };
  for (const field of ["dof", "motionBlur"] as const) {
    const stored = isRecord(camera[field]) ? { ...(camera[field] as unknown as Json) } : {};
    fillNumbers(stored, defaults[field]);
    if (typeof stored.enabled !== "boolean") stored.enabled = defaults[field].enabled;
    (next as Json)[field] = stored;
  }
  return next;
}

function normalizeEnvironment(environment: unknown): Environment {
  const defaults = createDefaultEnvironment();
  if (!isRecord(environment)) return defaults;
  const next = { ...environment };
  fillNumbers(next, defaults);
  next.hdri = textOr(next.hdri, defaults.hdri);
  return next as unknown as Environment;
}

function normalizeBackground(background: Background): Background {
  const next = { ...background } as unknown as Json;
  switch (background.type) {
    case "color":
      next.color = colorOr(next.color);
      break;
    case "gradient":
      next.from = colorOr(next.from);
      next.to = colorOr(next.to);
      next.angle = numberOr(next.angle, 0);
      break;
    case "image":
      next.src = textOr(next.src, "");
      next.blur = numberOr(next.blur, 0);
      break;
  }
  return next as unknown as Background;
}

/** True when some number anywhere in the value is infinite (JSON reads 1e999 as Infinity). */
export function holdsNonFinite(value: unknown): boolean {
  if (typeof value === "number") return !Number.isFinite(value);
  if (Array.isArray(value)) return value.some(holdsNonFinite);
  if (isRecord(value)) return Object.values(value).some(holdsNonFinite);
  return false;
}

/**
 * Gives every setting a file lacks or holds unusably the value the editor would give it: keys
 * sorted and never before 0, easings with a kind and usable handles, the default environment,
 * camera extras and light fields, device fractions, background colours and the frame rate.
 * The duration is raised to the editor's minimum but never to the last key: a file may
 * rightly end before its animation does.
 */
export function normalizeProject(project: Project): Project {
  const p = { ...project } as unknown as Json;
  p.fps = isFiniteNumber(p.fps) && p.fps > 0 ? p.fps : DEFAULT_FPS;
  p.duration = Math.max(MIN_DURATION, project.duration);
  p.environment = normalizeEnvironment(p.environment);
  p.camera = normalizeCamera(project.camera);
  p.background = normalizeBackground(project.background);
  p.lights = project.lights.map(normalizeLight);
  p.devices = project.devices.map(normalizeDevice);
  p.tracks = project.tracks.map(normalizeTrack);
  return p as unknown as Project;
}
