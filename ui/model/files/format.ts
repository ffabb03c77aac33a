/**
 * The ".pravelin" project file: a JSON text holding the project record, when it was
 * written and a small picture of it. Older files are upgraded on reading.
 */
import { createLight, type Device, type Light, type Project, type Track } from "../project";
import { holdsNonFinite, normalizeProject } from "./normalize";

export const PROJECT_FORMAT = "pravelin";
/** The id written by the application's earlier releases; read the same way. */
export const LEGACY_FORMAT = "vesk-3d";
export const FILE_VERSION = 4;
export const PROJECT_EXTENSION = "pravelin";
export const LEGACY_EXTENSION = "vesk3d";

export const INVALID_FILE = "Arquivo inválido: não é um projeto do Pravelin";
export const NEWER_VERSION = "Este projeto foi salvo numa versão mais nova do aplicativo";

/** A project file that cannot be read; its message is the text shown to the user. */
export class ProjectFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ProjectFileError";
  }
}

/** The project as a file text, two-space indented, stamped with the current time. */
export function serializeProject(project: Project, thumbnail?: string | null, now = new Date()) {
  const file: Record<string, unknown> = {
    format: PROJECT_FORMAT,
    version: FILE_VERSION,
    savedAt: now.toISOString(),
    project,
  };
  if (thumbnail) file.thumbnail = thumbnail;
  return JSON.stringify(file, null, 2);
}

type Json = Record<string, unknown>;

function isRecord(value: unknown): value is Json {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Reads a project file's text into a project, upgrading older files and repairing settings
 * a damaged file lacks (see `normalizeProject`). Anything that is not a project this release
 * can show fails with a `ProjectFileError`.
 */
export function parseProjectFile(text: string): Project {
  let file: unknown;
  try {
    file = JSON.parse(text);
  } catch {
    throw new ProjectFileError(INVALID_FILE);
  }
  if (!isRecord(file)) throw new ProjectFileError(INVALID_FILE);
  if (file.format !== PROJECT_FORMAT && file.format !== LEGACY_FORMAT) {
    throw new ProjectFileError(INVALID_FILE);
  }
  if (!("project" in file)) throw new ProjectFileError(INVALID_FILE);
  const version = file.version === undefined ? 0 : file.version;
  if (typeof version !== "number") throw new ProjectFileError(INVALID_FILE);
  if (version > FILE_VERSION) {
    throw new ProjectFileError(NEWER_VERSION);
  }
  if (!isRecord(file.project) || !isProjectShape(file.project)) {
    throw new ProjectFileError(INVALID_FILE);
  }
  const project = normalizeProject(migrateProject(file.project));
  // What is still out of reach after the repairs has no sensible value to fall back on.
  if (holdsNonFinite(project)) throw new ProjectFileError(INVALID_FILE);
  return project;
}

/**
 * The fields every part of the editor reads without checking. A file that lacks them
 * would load and then crash the viewport, so it is refused like any other bad file.
 */
function isProjectShape(p: Json): boolean {
  const num = (v: unknown) => typeof v === "number" && Number.isFinite(v);
  const vec3 = (v: unknown) => Array.isArray(v) && v.length === 3 && v.every(num);
  const camera = p.camera;
  if (typeof p.id !== "string" || typeof p.name !== "string") return false;
  if (!num(p.outputWidth) || !num(p.outputHeight) || !num(p.duration)) return false;
  if ((p.outputWidth as number) < 1 || (p.outputHeight as number) < 1) return false;
  if (!isRecord(p.background) || typeof p.background.type !== "string") return false;
  if (!isRecord(camera) || !vec3(camera.position) || !vec3(camera.rotation) || !num(camera.fov)) {
    return false;
  }
  if (!Array.isArray(p.devices) || !Array.isArray(p.tracks)) return false;
  for (const d of p.devices) {
    if (!isRecord(d) || typeof d.id !== "string" || typeof d.modelId !== "string") return false;
    if (!vec3(d.position) || !vec3(d.rotation) || !num(d.scale)) return false;
    if (!isRecord(d.media) || typeof d.media.type !== "string") return false;
  }
  for (const t of p.tracks) {
    if (!isRecord(t) || typeof t.targetId !== "string" || typeof t.property !== "string") {
      return false;
    }
    if (!Array.isArray(t.keyframes)) return false;
    for (const k of t.keyframes) {
      if (!isRecord(k) || !num(k.t) || !num(k.value)) return false;
    }
  }
  if (p.lights !== undefined && !Array.isArray(p.lights)) return false;
  if (Array.isArray(p.lights) && !p.lights.every(isRecord)) return false;
  if (p.light !== undefined && p.light !== null && !isRecord(p.light)) return false;
  return true;
}

function newId(): string {
  return crypto.randomUUID();
}

/**
 * Brings a project record of an older file up to date. What is upgraded depends on which
 * fields are present, not on the file's version.
 */
export function migrateProject(input: unknown): Project {
  const p = { ...(input as Json) };
  let tracks = (p.tracks as Track[] | undefined) ?? [];

  if (!Array.isArray(p.lights)) {
    const old = isRecord(p.light) ? p.light : {};
    const id = typeof old.id === "string" ? old.id : newId();
    const light: Light = { ...createLight(0, id), ...(old as Partial<Light>), id };
    p.lights = [light];
    tracks = tracks.map((t) => (t.targetId === "light" ? { ...t, targetId: `light:${id}` } : t));
  }
  delete p.light;

  let lights = p.lights as Light[];
  if (lights.length === 0) lights = [createLight(0, newId())];
  p.lights = lights.map((l) => (l.size === undefined ? { ...l, size: 1 } : l));

  p.devices = (p.devices as Device[]).map((d) => {
    const next = { ...d };
    if (next.lidOpen === undefined) next.lidOpen = 1;
    if (next.siteTime === undefined) next.siteTime = 0;
    if (next.opacity === undefined) next.opacity = 1;
    if ((next.shadow as string) === "contact") next.shadow = "soft";
    return next;
  });
  p.tracks = tracks;
  return p as unknown as Project;
}

export interface FileSummary {
  thumbnail: string | null;
  savedAt: string | null;
}

/** What the home screen shows for a recent file; none when the text is not a project file. */
export function summarizeProjectText(text: string): FileSummary | null {
  let file: unknown;
  try {
    file = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(file)) return null;
  if (file.format !== PROJECT_FORMAT && file.format !== LEGACY_FORMAT) return null;
  return {
    thumbnail: typeof file.thumbnail === "string" ? file.thumbnail : null,
    savedAt: typeof file.savedAt === "string" ? file.savedAt : null,
  };
}

/** The file's name without its folder and without the project extension. */
export function fileBaseName(path: string): string {
  const name = path.slice(path.lastIndexOf("/") + 1);
  for (const ext of [PROJECT_EXTENSION, LEGACY_EXTENSION]) {
    if (name.endsWith(`.${ext}`)) return name.slice(0, -(ext.length + 1));
  }
  return name;
}
