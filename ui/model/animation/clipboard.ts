/**
 * Copy and paste of keyframes: the selected keys with their values, easings and times relative
 * to the earliest of them, pasted later at another time, onto the same targets or onto another
 * target of the same kind.
 */
import type { Easing, TargetId } from "../animationTypes";
import type { Project } from "../project";
import {
  cloneEasing,
  refKey,
  sameKeyTime,
  setKey,
  tracksForRef,
  type KeyframeRef,
} from "./keyframes";
import { targetRecord } from "./properties";
import { targetKind } from "./targets";

export interface CopiedKey {
  targetId: TargetId;
  groupId: string;
  /** The track's path. */
  property: string;
  /** The path of the reference the key was copied through (none for a whole group). */
  refPath?: string;
  /** Seconds after the earliest copied key. */
  dt: number;
  value: number;
  easing: Easing;
}

export interface KeyframeClip {
  keys: CopiedKey[];
  /** The distinct targets the keys came from, in order. */
  targets: TargetId[];
}

/** The keys the references point at; null when they point at none. */
export function copyKeyframes(project: Project, refs: readonly KeyframeRef[]): KeyframeClip | null {
  const found: Array<Omit<CopiedKey, "dt"> & { t: number }> = [];
  const seen = new Set<string>();
  for (const ref of refs) {
    for (const track of tracksForRef(project, ref)) {
      for (const key of track.keyframes) {
        if (!sameKeyTime(key.t, ref.t) || seen.has(key.id)) continue;
        seen.add(key.id);
        found.push({
          targetId: ref.targetId,
          groupId: ref.groupId,
          property: track.property,
          refPath: ref.path,
          t: key.t,
          value: key.value,
          easing: cloneEasing(key.easing),
        });
      }
    }
  }
  if (found.length === 0) return null;
  const start = Math.min(...found.map((k) => k.t));
  return {
    keys: found.map(({ t, ...rest }) => ({ ...rest, dt: t - start })),
    targets: [...new Set(found.map((k) => k.targetId))],
  };
}

/**
 * Where the clip's keys go: keys of one target go to the selected object when that is another
 * target of the same kind; otherwise every key goes back to its own target.
 */
export function pasteDestination(
  project: Project,
  clip: KeyframeClip,
  selectedId: string | null,
): (source: TargetId) => TargetId {
  const [only] = clip.targets;
  if (
    clip.targets.length === 1 &&
    selectedId !== null &&
    selectedId !== only &&
    targetKind(selectedId) === targetKind(only) &&
    targetRecord(project, selectedId) !== undefined
  ) {
    return () => selectedId;
  }
  return (source) => source;
}

/**
 * Writes the clip's keys into the project starting at `at`; a key landing on an existing one
 * replaces its value and easing. Keys of targets that no longer exist are skipped. Returns the
 * references to the pasted keys.
 */
export function pasteKeyframes(
  project: Project,
  clip: KeyframeClip,
  at: number,
  selectedId: string | null,
): KeyframeRef[] {
  const destination = pasteDestination(project, clip, selectedId);
  const refs = new Map<string, KeyframeRef>();
  for (const key of clip.keys) {
    const targetId = destination(key.targetId);
    if (!targetRecord(project, targetId)) continue;
    const t = Math.max(0, at + key.dt);
    setKey(project, targetId, key.property, t, key.value, key.easing);
    const ref: KeyframeRef = { targetId, groupId: key.groupId, t };
    if (key.refPath !== undefined) ref.path = key.refPath;
    refs.set(refKey(ref), ref);
  }
  return [...refs.values()];
}
