/**
 * Keyframe operations shared by the editor store and the presets. They change a project that is
 * being edited (a draft of the store), keeping every track's keys sorted and the duration long
 * enough to hold them.
 */
import type { Easing, Keyframe, TargetId, Track } from "../animationTypes";
import type { Project } from "../project";
import { projectEndTime } from "./evaluate";
import { findGroup } from "./properties";
import { sameEasing } from "./easing";

/** Two key times closer than this are the same key. */
export const KEY_TIME_EPSILON = 0.0001;

/** All keys at `t` of one group of one target, or of one of its paths when `path` is given. */
export interface KeyframeRef {
  targetId: TargetId;
  groupId: string;
  path?: string;
  t: number;
}

/** Identity of a reference: references with the same key are the same selection item. */
export function refKey(ref: KeyframeRef): string {
  return `${ref.targetId}|${ref.groupId}|${ref.path ?? "*"}|${ref.t.toFixed(4)}`;
}

export function sameKeyTime(a: number, b: number): boolean {
  return Math.abs(a - b) <= KEY_TIME_EPSILON;
}

/** Times within half a frame of the project rate fall on the same frame. */
export function sameFrame(a: number, b: number, fps: number): boolean {
  return Math.abs(a - b) <= 0.5 / Math.max(1, fps);
}

export function newId(): string {
  return crypto.randomUUID();
}

export function sortKeyframes(track: Track): void {
  track.keyframes.sort((a, b) => a.t - b.t);
}

export function findTrack(project: Project, targetId: TargetId, path: string): Track | undefined {
  return project.tracks.find((tr) => tr.targetId === targetId && tr.property === path);
}

/** True when a track for exactly this target and path exists, is enabled and has keys. */
export function hasActiveTrack(project: Project, targetId: TargetId, path: string): boolean {
  return project.tracks.some(
    (tr) =>
      tr.targetId === targetId && tr.property === path && tr.enabled && tr.keyframes.length > 0,
  );
}

/**
 * The key within the tolerance of `t` in a list sorted by time. A binary search: on a list being
 * edited every key read costs a copy-on-write proxy, so a scrubbed field must not read them all.
 */
function keyNear(keys: Keyframe[], t: number): Keyframe | undefined {
  let lo = 0;
  let hi = keys.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (keys[mid].t < t - KEY_TIME_EPSILON) lo = mid + 1;
    else hi = mid;
  }
  // The first key not before t − tolerance; later keys with the same time are after it.
  return lo < keys.length && sameKeyTime(keys[lo].t, t) ? keys[lo] : undefined;
}

/** Grows the duration to hold the latest key; never shrinks it. */
export function extendDuration(project: Project): void {
  const end = projectEndTime(project);
  if (end > project.duration) project.duration = end;
}

/**
 * Inserts or replaces the key at `t` of one path. A key already within the tolerance keeps its
 * time and takes the new value (and the easing, when one is given); a new key eases in and out
 * unless told otherwise.
 */
export function setKey(
  project: Project,
  targetId: TargetId,
  path: string,
  t: number,
  value: number,
  easing?: Easing,
): void {
  let track = findTrack(project, targetId, path);
  if (!track) {
    track = { id: newId(), targetId, property: path, keyframes: [], enabled: true };
    project.tracks.push(track);
  }
  const existing = keyNear(track.keyframes, t);
  if (existing) {
    existing.value = value;
    if (easing) existing.easing = cloneEasing(easing);
  } else {
    const key: Keyframe = {
      id: newId(),
      t: Math.max(0, t),
      value,
      easing: easing ? cloneEasing(easing) : { kind: "easeInOut" },
    };
    track.keyframes.push(key);
    sortKeyframes(track);
  }
  extendDuration(project);
}

export function cloneEasing(easing: Easing): Easing {
  return easing.bezier ? { kind: easing.kind, bezier: [...easing.bezier] } : { kind: easing.kind };
}

/** Removes every track without keys. */
export function pruneEmptyTracks(project: Project): void {
  if (project.tracks.some((tr) => tr.keyframes.length === 0)) {
    project.tracks = project.tracks.filter((tr) => tr.keyframes.length > 0);
  }
}

/** The target's tracks for the paths of one group (none when the group does not exist). */
export function groupTracks(project: Project, targetId: TargetId, groupId: string): Track[] {
  const group = findGroup(targetId, groupId);
  if (!group) return [];
  return project.tracks.filter(
    (tr) => tr.targetId === targetId && group.paths.includes(tr.property),
  );
}

/** The tracks a reference covers: its one path when it names one, else its whole group. */
export function tracksForRef(project: Project, ref: KeyframeRef): Track[] {
  if (ref.path !== undefined) {
    return project.tracks.filter((tr) => tr.targetId === ref.targetId && tr.property === ref.path);
  }
  return groupTracks(project, ref.targetId, ref.groupId);
}

export interface SegmentEasing {
  easing: Easing;
  /** The components of the segment disagree. */
  misto: boolean;
}

/** The easing of the segment a reference starts, and whether its components disagree. */
export function segmentEasing(project: Project, ref: KeyframeRef): SegmentEasing | undefined {
  const easings: Easing[] = [];
  for (const track of tracksForRef(project, ref)) {
    for (const key of track.keyframes) if (sameKeyTime(key.t, ref.t)) easings.push(key.easing);
  }
  if (easings.length === 0) return undefined;
  const first = easings[0];
  return { easing: first, misto: easings.some((e) => !sameEasing(e, first)) };
}
