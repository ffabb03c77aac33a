/**
 * What every slice of the project tier's actions is built from: reading both tiers and one way
 * to change them. A new slice is a function from this context to a record of actions, spread
 * into the project tier in `../project.ts`.
 */
import type { Draft } from "immer";
import { hasActiveTrack, pathsForTarget, setKey } from "../../animation";
import type { TargetId } from "../../animationTypes";
import type { Project } from "../../project";
import type { SessionData, SessionState } from "../session";

export type SessionDraft = Draft<SessionData>;

export interface SliceContext {
  project(): Project;
  session(): SessionState;
  /**
   * Changes drafts of the project and the session and publishes both at once; records it did
   * not touch stay the very same objects. No history step: callers record one through edits.
   */
  edit(recipe: (project: Project, session: SessionDraft) => void): void;
}

/**
 * The catalogue paths a patch writes: numbers under a path name, and the numeric elements of
 * lists as "field.index". Texts, booleans and records (media, colours) never key.
 */
export function keyablePaths(
  targetId: TargetId,
  patch: object,
): Array<[path: string, value: number]> {
  const catalogue = pathsForTarget(targetId);
  const found: Array<[string, number]> = [];
  for (const [field, value] of Object.entries(patch)) {
    if (typeof value === "number") {
      if (catalogue.has(field)) found.push([field, value]);
    } else if (Array.isArray(value)) {
      value.forEach((element, i) => {
        const path = `${field}.${i}`;
        if (typeof element === "number" && catalogue.has(path)) found.push([path, element]);
      });
    }
  }
  return found;
}

/** Keys each written path at the playhead while recording, or when its track already animates it. */
export function autoKey(
  project: Project,
  session: SessionDraft,
  targetId: TargetId,
  values: Array<[string, number]>,
): void {
  for (const [path, value] of values) {
    if (session.recording || hasActiveTrack(project, targetId, path)) {
      setKey(project, targetId, path, session.playhead, value);
    }
  }
}

/**
 * True when every number in a value, however deeply nested, is finite. Inputs and patches
 * holding NaN or an infinity are ignored whole: such a number would pass every clamp below
 * (`Math.min` and `Math.max` hand NaN through) and then break every frame drawn from it.
 */
export function allFinite(value: unknown): boolean {
  if (typeof value === "number") return Number.isFinite(value);
  if (Array.isArray(value)) return value.every(allFinite);
  if (value !== null && typeof value === "object") return Object.values(value).every(allFinite);
  return true;
}

export const finite = (n: number) => Number.isFinite(n);

/** Copies the patch's fields into a record; lists and records are copied, not shared. */
export function mergePatch(record: object, patch: object): void {
  for (const [field, value] of Object.entries(patch)) {
    if (value === undefined || field === "id") continue;
    (record as Record<string, unknown>)[field] = Array.isArray(value) ? [...value] : value;
  }
}
