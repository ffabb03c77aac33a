/** Keyframes and tracks: keying, moving, stretching, deleting, pasting, easing of a segment. */
import type { Easing, TargetId, Track } from "../../animationTypes";
import {
  cloneEasing,
  extendDuration,
  findGroup,
  groupTracks,
  pathsForTarget,
  projectEndTime,
  pruneEmptyTracks,
  readPath,
  refKey,
  sameFrame,
  sameKeyTime,
  setKey,
  sortKeyframes,
  targetRecord,
  tracksForRef,
  type KeyframeRef,
} from "../../animation";
import { pasteKeyframes, type KeyframeClip } from "../../animation/clipboard";
import type { Project } from "../../project";
import { allFinite, finite, type SliceContext } from "./context";

export interface KeyframeActions {
  addKeyframe: (
    targetId: TargetId,
    path: string,
    t: number,
    value: number,
    easing?: Easing,
  ) => void;
  toggleKeyframeGroup: (targetId: TargetId, groupId: string) => void;
  toggleKeyframeProperty: (targetId: TargetId, path: string) => void;
  removeKeyframe: (trackId: string, keyframeId: string) => void;
  moveKeyframe: (trackId: string, keyframeId: string, t: number) => void;
  setKeyframeValue: (trackId: string, keyframeId: string, value: number) => void;
  removeTrack: (trackId: string) => void;
  shiftTarget: (targetId: TargetId, dt: number) => void;
  scaleTarget: (targetId: TargetId, edge: "start" | "end", t: number) => void;
  moveSelection: (dt: number) => void;
  deleteSelection: () => void;
  /** Pastes copied keys at the playhead; the pasted keys become the selection. */
  pasteKeyframes: (clip: KeyframeClip) => void;
  setSegmentEasing: (easing: Easing) => void;
}

function findKeyframe(project: Project, trackId: string, keyframeId: string) {
  const track = project.tracks.find((tr) => tr.id === trackId);
  const key = track?.keyframes.find((k) => k.id === keyframeId);
  return track && key ? { track, key } : undefined;
}

function targetTracks(project: Project, targetId: TargetId): Track[] {
  return project.tracks.filter((tr) => tr.targetId === targetId);
}

/** Removes the keys of the given tracks that fall on the same frame as `t`. */
function removeKeysInFrame(project: Project, tracks: Track[], t: number): void {
  for (const track of tracks) {
    track.keyframes = track.keyframes.filter((k) => !sameFrame(k.t, t, project.fps));
  }
  pruneEmptyTracks(project);
}

/**
 * For each reference in turn, the first key of each of its tracks within the tolerance of its
 * time that no earlier reference took: track → indices of its keys to move.
 */
function movedKeys(project: Project, refs: readonly KeyframeRef[]): Map<Track, Set<number>> {
  const byTarget = new Map<TargetId, Track[]>();
  for (const track of project.tracks) {
    const list = byTarget.get(track.targetId);
    if (list) list.push(track);
    else byTarget.set(track.targetId, [track]);
  }
  const moved = new Map<Track, Set<number>>();
  for (const ref of refs) {
    const own = byTarget.get(ref.targetId) ?? [];
    const paths = ref.path !== undefined ? [ref.path] : findGroup(ref.targetId, ref.groupId)?.paths;
    if (!paths) continue;
    for (const track of own) {
      if (!paths.includes(track.property)) continue;
      const taken = moved.get(track);
      const index = track.keyframes.findIndex((k, i) => !taken?.has(i) && sameKeyTime(k.t, ref.t));
      if (index < 0) continue;
      if (taken) taken.add(index);
      else moved.set(track, new Set([index]));
    }
  }
  return moved;
}

export function keyframesSlice({ edit, project, session }: SliceContext): KeyframeActions {
  const toggleKeys = (targetId: TargetId, paths: readonly string[]) =>
    edit((p, s) => {
      const record = targetRecord(p, targetId);
      if (!record) return;
      const tracks = p.tracks.filter(
        (tr) => tr.targetId === targetId && paths.includes(tr.property),
      );
      const keyed = tracks.some((tr) =>
        tr.keyframes.some((k) => sameFrame(k.t, s.playhead, p.fps)),
      );
      if (keyed) {
        removeKeysInFrame(p, tracks, s.playhead);
      } else {
        for (const path of paths) {
          setKey(p, targetId, path, s.playhead, readPath(record, path));
        }
      }
    });

  return {
    addKeyframe: (targetId, path, t, value, easing) => {
      if (finite(t) && finite(value) && allFinite(easing)) {
        edit((p) => setKey(p, targetId, path, t, value, easing));
      }
    },
    toggleKeyframeGroup: (targetId, groupId) => {
      const group = findGroup(targetId, groupId);
      if (group) toggleKeys(targetId, group.paths);
    },
    toggleKeyframeProperty: (targetId, path) => {
      if (pathsForTarget(targetId).has(path)) toggleKeys(targetId, [path]);
    },
    removeKeyframe: (trackId, keyframeId) =>
      edit((p) => {
        const found = findKeyframe(p, trackId, keyframeId);
        if (!found) return;
        found.track.keyframes = found.track.keyframes.filter((k) => k.id !== keyframeId);
        pruneEmptyTracks(p);
      }),
    moveKeyframe: (trackId, keyframeId, t) =>
      edit((p) => {
        const found = findKeyframe(p, trackId, keyframeId);
        if (!found || !finite(t)) return;
        found.key.t = Math.max(0, t);
        sortKeyframes(found.track);
        extendDuration(p);
      }),
    setKeyframeValue: (trackId, keyframeId, value) =>
      edit((p) => {
        const found = findKeyframe(p, trackId, keyframeId);
        if (found && finite(value)) found.key.value = value;
      }),
    removeTrack: (trackId) =>
      edit((p) => {
        if (p.tracks.some((tr) => tr.id === trackId)) {
          p.tracks = p.tracks.filter((tr) => tr.id !== trackId);
        }
      }),
    shiftTarget: (targetId, dt) =>
      edit((p, s) => {
        const tracks = targetTracks(p, targetId).filter((tr) => tr.keyframes.length > 0);
        if (tracks.length === 0 || !finite(dt)) return;
        const earliest = Math.min(...tracks.map((tr) => tr.keyframes[0].t));
        const shift = Math.max(dt, -earliest);
        if (!(shift !== 0)) return;
        for (const track of tracks) {
          for (const key of track.keyframes) key.t = Math.max(0, key.t + shift);
          sortKeyframes(track);
        }
        s.selection = [];
        extendDuration(p);
      }),
    scaleTarget: (targetId, edge, t) =>
      edit((p, s) => {
        const tracks = targetTracks(p, targetId);
        const times = tracks.flatMap((tr) => tr.keyframes.map((k) => k.t));
        if (times.length < 2 || !finite(t)) return;
        const first = Math.min(...times);
        const last = Math.max(...times);
        const pivot = edge === "start" ? last : first;
        const span = (edge === "start" ? first : last) - pivot;
        const wanted = Math.max(0, t) - pivot;
        if (Math.abs(span) < 0.0001 || Math.abs(wanted) < 0.0001) return;
        const factor = wanted / span;
        if (!(factor > 0)) return;
        for (const track of tracks) {
          for (const key of track.keyframes) key.t = Math.max(0, pivot + (key.t - pivot) * factor);
          sortKeyframes(track);
        }
        s.selection = [];
        extendDuration(p);
      }),
    moveSelection: (dt) => {
      const { selection } = session();
      const current = project();
      if (selection.length === 0 || dt === 0 || !finite(dt)) return;
      // The same item may be listed twice; each moves once.
      const refs = [...new Map(selection.map((r) => [refKey(r), r])).values()];
      const earliest = Math.min(...refs.map((r) => r.t));
      const shift = Math.max(dt, -earliest);
      if (!(shift !== 0)) return;
      // Latest first when moving later (and earliest first when moving earlier), so a key
      // never lands on one that has still to move.
      refs.sort((a, b) => (shift > 0 ? b.t - a.t : a.t - b.t));
      // The keys to move are found in the unchanged project and the touched tracks are
      // rebuilt whole: a drag of hundreds of keys then costs no more than the keys it moves.
      const moved = movedKeys(current, refs);
      if (moved.size === 0) {
        edit((_p, s) => {
          s.selection = selection.map((r) => ({ ...r, t: Math.max(0, r.t + shift) }));
        });
        return;
      }
      // Everything new is frozen here, as the draft would freeze it: handed over frozen, the
      // publish skips walking thousands of untouched keys to freeze them.
      const tracks = Object.freeze(
        current.tracks.map((track) => {
          const keys = moved.get(track);
          if (!keys) return track;
          const next = track.keyframes.map((k, i) =>
            keys.has(i) ? Object.freeze({ ...k, t: Math.max(0, k.t + shift) }) : k,
          );
          next.sort((x, y) => x.t - y.t);
          return Object.freeze({ ...track, keyframes: Object.freeze(next) });
        }),
      ) as Track[];
      const end = projectEndTime({ tracks });
      const nextSelection = Object.freeze(
        selection.map((r) => Object.freeze({ ...r, t: Math.max(0, r.t + shift) })),
      ) as KeyframeRef[];
      edit((p, s) => {
        p.tracks = tracks;
        if (end > p.duration) p.duration = end;
        s.selection = nextSelection;
      });
    },
    deleteSelection: () =>
      edit((p, s) => {
        if (s.selection.length === 0) return;
        for (const ref of s.selection) {
          for (const track of tracksForRef(p, ref)) {
            if (track.keyframes.some((k) => sameKeyTime(k.t, ref.t))) {
              track.keyframes = track.keyframes.filter((k) => !sameKeyTime(k.t, ref.t));
            }
          }
        }
        pruneEmptyTracks(p);
        s.selection = [];
      }),
    pasteKeyframes: (clip) =>
      edit((p, s) => {
        const refs = pasteKeyframes(p, clip, s.playhead, s.selectedId);
        if (refs.length === 0) return;
        s.selection = refs;
        s.easingTarget = null;
      }),
    setSegmentEasing: (easing) =>
      edit((p, s) => {
        const target = s.easingTarget;
        if (!target || !allFinite(easing)) return;
        for (const track of groupTracks(p, target.targetId, target.groupId)) {
          for (const key of track.keyframes) {
            if (sameKeyTime(key.t, target.t)) key.easing = cloneEasing(easing);
          }
        }
      }),
  };
}
