/**
 * The session tier: where the user is in the document right now — playhead, playback and record
 * flags, the selected object, the selected keyframes, the timeline zoom, the gizmo's mode and
 * drag flag. Never saved and never undone: undo and redo leave it as it is, so a reference in it
 * may name something that no longer exists, and every view treats that as absent.
 *
 * It reads the project (the playhead stays within the duration, keyframe seeking looks at the
 * tracks) but never changes it; edits that move the session along with the project (selecting
 * the device just added) run in the project tier's slices, which write both tiers at once.
 */
import { createStore, type StoreApi } from "zustand/vanilla";
import { immer } from "zustand/middleware/immer";
import { groupTracks, refKey, type KeyframeRef } from "../animation";
import type { Project } from "../project";

/** The segment whose easing the inspector edits: all keys of one group at one time. */
export type EasingTarget = Omit<KeyframeRef, "path">;

/** The viewport manipulator's mode; "move" (the whole gizmo) is the only one offered. */
export type GizmoMode = "move";

export const TIMELINE_ZOOM_MIN = 0.25;
export const TIMELINE_ZOOM_MAX = 8;

export interface SessionData {
  /** Seconds. */
  playhead: number;
  playing: boolean;
  recording: boolean;
  /** A device id, "light:" + a light id, or null for the camera. */
  selectedId: string | null;
  timelineZoom: number;
  selection: KeyframeRef[];
  gizmoMode: GizmoMode;
  easingTarget: EasingTarget | null;
  gizmoDragging: boolean;
}

export interface SessionActions {
  setPlayhead: (t: number) => void;
  setPlaying: (playing: boolean) => void;
  setRecording: (recording: boolean) => void;
  select: (id: string | null) => void;
  setTimelineZoom: (zoom: number) => void;
  setEasingTarget: (target: EasingTarget | KeyframeRef | null) => void;
  setGizmoMode: (mode: GizmoMode) => void;
  setGizmoDragging: (dragging: boolean) => void;
  setSelection: (refs: KeyframeRef[]) => void;
  toggleSelection: (ref: KeyframeRef) => void;
  /** Moves the playhead to the next (1) or previous (any other) key of a group or one path. */
  seekKeyframe: (targetId: string, groupId: string, direction: number, path?: string) => void;
}

export type SessionState = SessionData & SessionActions;
export type SessionStore = StoreApi<SessionState>;

export const initialSession = (): SessionData => ({
  playhead: 0,
  playing: false,
  recording: false,
  selectedId: null,
  timelineZoom: 1,
  selection: [],
  gizmoMode: "move",
  easingTarget: null,
  gizmoDragging: false,
});

const finite = (n: number) => Number.isFinite(n);

export function createSessionStore(project: () => Project): SessionStore {
  return createStore<SessionState>()(
    immer((set, get) => ({
      ...initialSession(),
      setPlayhead: (t) =>
        set((s) => {
          if (!finite(t)) return;
          s.playhead = Math.min(Math.max(0, t), project().duration);
        }),
      setPlaying: (playing) =>
        set((s) => {
          s.playing = playing;
          if (playing) s.recording = false;
        }),
      setRecording: (recording) =>
        set((s) => {
          s.recording = recording;
          if (recording) s.playing = false;
        }),
      select: (id) =>
        set((s) => {
          s.selectedId = id;
          s.easingTarget = null;
        }),
      setTimelineZoom: (zoom) =>
        set((s) => {
          if (!finite(zoom)) return;
          s.timelineZoom = Math.min(TIMELINE_ZOOM_MAX, Math.max(TIMELINE_ZOOM_MIN, zoom));
        }),
      setEasingTarget: (target) =>
        set((s) => {
          if (target && !finite(target.t)) return;
          s.easingTarget = target
            ? { targetId: target.targetId, groupId: target.groupId, t: target.t }
            : null;
          if (target) s.selection = [];
        }),
      setGizmoMode: (mode) => set({ gizmoMode: mode }),
      setGizmoDragging: (dragging) => set({ gizmoDragging: dragging }),
      setSelection: (refs) =>
        set((s) => {
          if (!refs.every((r) => finite(r.t))) return;
          s.selection = refs.map((r) => ({ ...r }));
          s.easingTarget = null;
        }),
      toggleSelection: (ref) =>
        set((s) => {
          if (!finite(ref.t)) return;
          const key = refKey(ref);
          const at = s.selection.findIndex((r) => refKey(r) === key);
          if (at >= 0) s.selection.splice(at, 1);
          else s.selection.push({ ...ref });
          s.easingTarget = null;
        }),
      seekKeyframe: (targetId, groupId, direction, path) => {
        const tracks =
          path !== undefined
            ? project().tracks.filter((tr) => tr.targetId === targetId && tr.property === path)
            : groupTracks(project(), targetId, groupId);
        const playhead = get().playhead;
        const times = tracks.flatMap((tr) => tr.keyframes.map((k) => k.t));
        const eps = 0.0001;
        const found =
          direction === 1
            ? times.filter((t) => t > playhead + eps).reduce((a, b) => Math.min(a, b), Infinity)
            : times.filter((t) => t < playhead - eps).reduce((a, b) => Math.max(a, b), -Infinity);
        if (Number.isFinite(found)) set({ playhead: found });
      },
    })),
  );
}
