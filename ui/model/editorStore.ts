/**
 * The editor store: the project being edited, the playhead and playback flags, what is selected,
 * the undo history and every editing action. Each action publishes one new state; projects are
 * changed copy-on-write, so untouched records stay the very same objects and history snapshots
 * stay cheap. Views bind it as a hook; per-frame code reads `editorStore.getState()`.
 */
import { createStore } from "zustand/vanilla";
import { immer } from "zustand/middleware/immer";
import type { Draft } from "immer";
import type { Easing, TargetId, Track } from "./animationTypes";
import { BACKGROUND_TARGET, CAMERA_TARGET } from "./animationTypes";
import { getDeviceModel } from "./catalog";
import {
  createDefaultProject,
  createDevice,
  createLight,
  fitScale,
  frameFormatSize,
  MAX_DURATION,
  type Background,
  type Camera,
  type Device,
  type Environment,
  type Light,
  type Project,
  type Vec3,
} from "./project";
import { newId } from "./ids";
import {
  backgroundChannels,
  cloneEasing,
  extendDuration,
  findGroup,
  groupTracks,
  hasActiveTrack,
  lightTargetId,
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
} from "./animation";
import { pasteKeyframes, type KeyframeClip } from "./animation/clipboard";
import { pushPast, type HistoryEntry } from "./history";
import { applyAnimPresetTo, applyScenePresetTo } from "./presets/apply";
import { moveInLayerOrder, type LayerMove } from "./layerOrder";

export type { HistoryEntry } from "./history";
export type { LayerMove } from "./layerOrder";

/** The segment whose easing the inspector edits: all keys of one group at one time. */
export type EasingTarget = Omit<KeyframeRef, "path">;

export interface AddDeviceOptions {
  position?: Vec3;
  color?: string;
}

export type CameraPatch = Partial<Camera>;
export type LightPatch = Partial<Omit<Light, "id">>;
export type DevicePatch = Partial<Omit<Device, "id">>;

export const TIMELINE_ZOOM_MIN = 0.25;
export const TIMELINE_ZOOM_MAX = 8;
/** Shortest duration a project can be given. */
export const MIN_DURATION = 0.1;
/** A copied device lands this many body widths (times its scale) to the right. */
const DUPLICATE_OFFSET = 8;

export interface EditorState {
  project: Project;
  /** Seconds. */
  playhead: number;
  playing: boolean;
  recording: boolean;
  /** A device id, "light:" + a light id, or null for the camera. */
  selectedId: string | null;
  timelineZoom: number;
  selection: KeyframeRef[];
  gizmoMode: string;
  easingTarget: EasingTarget | null;
  gizmoDragging: boolean;
  past: HistoryEntry[];
  future: HistoryEntry[];

  commit: (label: string) => void;
  undo: () => void;
  redo: () => void;
  loadProject: (project: Project) => void;

  setName: (name: string) => void;
  setMode: (mode: Project["mode"]) => void;
  setAspectRatio: (key: string) => void;
  setFps: (fps: number) => void;
  setDuration: (seconds: number) => void;
  setLoop: (loop: boolean) => void;

  updateCamera: (patch: CameraPatch) => void;
  updateLight: (lightId: string, patch: LightPatch) => void;
  updateDevice: (deviceId: string, patch: DevicePatch) => void;
  setBackground: (background: Background) => void;
  updateEnvironment: (patch: Partial<Environment>) => void;

  addLight: () => void;
  removeLight: (lightId: string) => void;

  addDevice: (modelId?: string, options?: AddDeviceOptions) => void;
  removeDevice: (deviceId: string) => void;
  duplicateDevice: (deviceId: string) => void;
  switchDeviceModel: (deviceId: string, modelId: string) => void;
  reordenarDevice: (deviceId: string, index: number) => void;
  moverNaOrdem: (deviceId: string, where: LayerMove) => void;
  applyScenePreset: (id: string) => void;
  applyAnimPreset: (id: string) => void;

  addKeyframe: (
    targetId: TargetId,
    path: string,
    t: number,
    value: number,
    easing?: Easing,
  ) => void;
  toggleKeyframeGroup: (targetId: TargetId, groupId: string) => void;
  toggleKeyframeProperty: (targetId: TargetId, path: string) => void;
  seekKeyframe: (targetId: TargetId, groupId: string, direction: number, path?: string) => void;
  removeKeyframe: (trackId: string, keyframeId: string) => void;
  moveKeyframe: (trackId: string, keyframeId: string, t: number) => void;
  setKeyframeValue: (trackId: string, keyframeId: string, value: number) => void;
  removeTrack: (trackId: string) => void;
  shiftTarget: (targetId: TargetId, dt: number) => void;
  scaleTarget: (targetId: TargetId, edge: "start" | "end", t: number) => void;

  setSelection: (refs: KeyframeRef[]) => void;
  toggleSelection: (ref: KeyframeRef) => void;
  moveSelection: (dt: number) => void;
  deleteSelection: () => void;
  /** Pastes copied keys at the playhead; the pasted keys become the selection. */
  pasteKeyframes: (clip: KeyframeClip) => void;

  setPlayhead: (t: number) => void;
  setPlaying: (playing: boolean) => void;
  setRecording: (recording: boolean) => void;
  select: (id: string | null) => void;
  setTimelineZoom: (zoom: number) => void;
  setEasingTarget: (target: EasingTarget | KeyframeRef | null) => void;
  setSegmentEasing: (easing: Easing) => void;
  setGizmoMode: (mode: string) => void;
  setGizmoDragging: (dragging: boolean) => void;
}

type State = Draft<EditorState>;

/**
 * The catalogue paths a patch writes: numbers under a path name, and the numeric elements of
 * lists as "field.index". Texts, booleans and records (media, colours) never key.
 */
function keyablePaths(targetId: TargetId, patch: object): Array<[path: string, value: number]> {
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
function autoKey(state: State, targetId: TargetId, values: Array<[string, number]>): void {
  const project = state.project as Project;
  for (const [path, value] of values) {
    if (state.recording || hasActiveTrack(project, targetId, path)) {
      setKey(project, targetId, path, state.playhead, value);
    }
  }
}

/**
 * True when every number in a value, however deeply nested, is finite. Inputs and patches
 * holding NaN or an infinity are ignored whole: such a number would pass every clamp below
 * (`Math.min` and `Math.max` hand NaN through) and then break every frame drawn from it.
 */
function allFinite(value: unknown): boolean {
  if (typeof value === "number") return Number.isFinite(value);
  if (Array.isArray(value)) return value.every(allFinite);
  if (value !== null && typeof value === "object") return Object.values(value).every(allFinite);
  return true;
}

const finite = (n: number) => Number.isFinite(n);

/** Copies the patch's fields into a record; lists and records are copied, not shared. */
function mergePatch(record: object, patch: object): void {
  for (const [field, value] of Object.entries(patch)) {
    if (value === undefined || field === "id") continue;
    (record as Record<string, unknown>)[field] = Array.isArray(value) ? [...value] : value;
  }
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

export function createEditorStore(initial: Project = createDefaultProject()) {
  return createStore<EditorState>()(
    immer((set, get) => {
      /** Runs an edit on the project draft. */
      const edit = (recipe: (project: Project, state: State) => void) =>
        set((state) => {
          recipe(state.project as Project, state);
        });

      const toggleKeys = (targetId: TargetId, paths: readonly string[]) =>
        edit((project, state) => {
          const record = targetRecord(project, targetId);
          if (!record) return;
          const tracks = project.tracks.filter(
            (tr) => tr.targetId === targetId && paths.includes(tr.property),
          );
          const keyed = tracks.some((tr) =>
            tr.keyframes.some((k) => sameFrame(k.t, state.playhead, project.fps)),
          );
          if (keyed) {
            removeKeysInFrame(project, tracks, state.playhead);
          } else {
            for (const path of paths) {
              setKey(project, targetId, path, state.playhead, readPath(record, path));
            }
          }
        });

      return {
        project: initial,
        playhead: 0,
        playing: false,
        recording: false,
        selectedId: null,
        timelineZoom: 1,
        selection: [],
        gizmoMode: "move",
        easingTarget: null,
        gizmoDragging: false,
        past: [],
        future: [],

        // ----------------------------------------------------------- history
        commit: (label) => {
          const { project, past } = get();
          set({ past: pushPast(past, { project, label }), future: [] });
        },
        undo: () => {
          const { project, past, future } = get();
          if (past.length === 0) return;
          const entry = past[past.length - 1];
          set({
            project: entry.project,
            past: past.slice(0, -1),
            future: [...future, { project, label: entry.label }],
          });
        },
        redo: () => {
          const { project, past, future } = get();
          if (future.length === 0) return;
          const entry = future[future.length - 1];
          set({
            project: entry.project,
            future: future.slice(0, -1),
            past: [...past, { project, label: entry.label }],
          });
        },
        loadProject: (project) =>
          set({
            project,
            playhead: 0,
            playing: false,
            recording: false,
            selectedId: null,
            selection: [],
            past: [],
            future: [],
          }),

        // ----------------------------------------------------------- project settings
        setName: (name) => edit((p) => void (p.name = name)),
        setMode: (mode) => edit((p) => void (p.mode = mode)),
        setAspectRatio: (key) =>
          edit((p) => {
            p.aspectRatio = key;
            const size = frameFormatSize(key);
            if (size) {
              p.outputWidth = size.width;
              p.outputHeight = size.height;
            }
          }),
        setFps: (fps) => {
          if (finite(fps)) edit((p) => void (p.fps = fps));
        },
        setDuration: (seconds) =>
          edit((p, state) => {
            if (!finite(seconds)) return;
            p.duration = Math.min(
              MAX_DURATION,
              Math.max(Math.max(MIN_DURATION, projectEndTime(p)), seconds),
            );
            if (state.playhead > p.duration) state.playhead = p.duration;
          }),
        setLoop: (loop) => edit((p) => void (p.loop = loop)),

        // ----------------------------------------------------------- scene edits
        updateCamera: (patch) =>
          edit((p, state) => {
            if (!allFinite(patch)) return;
            mergePatch(p.camera, patch);
            autoKey(state, CAMERA_TARGET, keyablePaths(CAMERA_TARGET, patch));
          }),
        updateLight: (lightId, patch) =>
          edit((p, state) => {
            const light = p.lights.find((l) => l.id === lightId);
            if (!light || !allFinite(patch)) return;
            mergePatch(light, patch);
            const target = lightTargetId(lightId);
            autoKey(state, target, keyablePaths(target, patch));
          }),
        updateDevice: (deviceId, patch) =>
          edit((p, state) => {
            const device = p.devices.find((d) => d.id === deviceId);
            if (!device || !allFinite(patch)) return;
            mergePatch(device, patch);
            autoKey(state, deviceId, keyablePaths(deviceId, patch));
          }),
        setBackground: (background) =>
          edit((p, state) => {
            if (!allFinite(background)) return;
            p.background = background;
            const channels = backgroundChannels(background);
            const values: Array<[string, number]> = [];
            for (const path of pathsForTarget(BACKGROUND_TARGET)) {
              values.push([path, readPath(channels, path)]);
            }
            autoKey(state, BACKGROUND_TARGET, values);
          }),
        updateEnvironment: (patch) => {
          if (allFinite(patch)) edit((p) => mergePatch(p.environment, patch));
        },

        // ----------------------------------------------------------- lights
        addLight: () => edit((p) => void p.lights.push(createLight(p.lights.length, newId()))),
        removeLight: (lightId) =>
          edit((p) => {
            if (p.lights.length <= 1 || !p.lights.some((l) => l.id === lightId)) return;
            const target = lightTargetId(lightId);
            p.lights = p.lights.filter((l) => l.id !== lightId);
            p.tracks = p.tracks.filter((tr) => tr.targetId !== target);
          }),

        // ----------------------------------------------------------- devices
        addDevice: (modelId, options) => {
          if (!allFinite(options)) return;
          // An unknown model throws here, before anything changes.
          const device = createDevice(modelId);
          const model = getDeviceModel(device.modelId);
          edit((p, state) => {
            if (options?.position) device.position = [...options.position];
            if (options?.color) device.color = options.color;
            device.scale = fitScale(
              model,
              device.position,
              p.camera,
              p.outputWidth / p.outputHeight,
            );
            p.devices.push(device);
            state.selectedId = device.id;
          });
        },
        removeDevice: (deviceId) =>
          edit((p, state) => {
            if (!p.devices.some((d) => d.id === deviceId)) return;
            p.devices = p.devices.filter((d) => d.id !== deviceId);
            p.tracks = p.tracks.filter((tr) => tr.targetId !== deviceId);
            if (state.selectedId === deviceId) state.selectedId = null;
          }),
        duplicateDevice: (deviceId) => {
          const source = get().project.devices.find((d) => d.id === deviceId);
          if (!source) return;
          // Screen media is immutable data and may be large: the copy shares it.
          const { media, coverMedia, ...rest } = source;
          const copy: Device = { ...structuredClone(rest), media, id: newId() };
          if (coverMedia) copy.coverMedia = coverMedia;
          copy.position = [
            source.position[0] + source.scale * DUPLICATE_OFFSET,
            source.position[1],
            source.position[2],
          ];
          edit((p, state) => {
            p.devices.push(copy);
            state.selectedId = copy.id;
          });
        },
        switchDeviceModel: (deviceId, modelId) => {
          const device = get().project.devices.find((d) => d.id === deviceId);
          if (!device || device.modelId === modelId) return;
          const model = getDeviceModel(modelId);
          edit((p) => {
            const target = p.devices.find((d) => d.id === deviceId)!;
            target.modelId = model.id;
            target.name = model.name;
            target.color = model.colors[0].hex;
          });
        },
        reordenarDevice: (deviceId, index) =>
          edit((p) => moveInLayerOrder(p.devices, deviceId, { index })),
        moverNaOrdem: (deviceId, where) =>
          edit((p) => moveInLayerOrder(p.devices, deviceId, { step: where })),
        applyScenePreset: (id) => edit((_p, state) => applyScenePresetTo(state as EditorState, id)),
        applyAnimPreset: (id) => edit((_p, state) => applyAnimPresetTo(state as EditorState, id)),

        // ----------------------------------------------------------- keyframes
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
        seekKeyframe: (targetId, groupId, direction, path) => {
          const { project, playhead } = get();
          const tracks =
            path !== undefined
              ? project.tracks.filter((tr) => tr.targetId === targetId && tr.property === path)
              : groupTracks(project, targetId, groupId);
          const times = tracks.flatMap((tr) => tr.keyframes.map((k) => k.t));
          const eps = 0.0001;
          const found =
            direction === 1
              ? times.filter((t) => t > playhead + eps).reduce((a, b) => Math.min(a, b), Infinity)
              : times.filter((t) => t < playhead - eps).reduce((a, b) => Math.max(a, b), -Infinity);
          if (Number.isFinite(found)) set({ playhead: found });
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
          edit((p, state) => {
            const tracks = targetTracks(p, targetId).filter((tr) => tr.keyframes.length > 0);
            if (tracks.length === 0 || !finite(dt)) return;
            const earliest = Math.min(...tracks.map((tr) => tr.keyframes[0].t));
            const s = Math.max(dt, -earliest);
            if (!(s !== 0)) return;
            for (const track of tracks) {
              for (const key of track.keyframes) key.t = Math.max(0, key.t + s);
              sortKeyframes(track);
            }
            state.selection = [];
            extendDuration(p);
          }),
        scaleTarget: (targetId, edge, t) =>
          edit((p, state) => {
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
              for (const key of track.keyframes)
                key.t = Math.max(0, pivot + (key.t - pivot) * factor);
              sortKeyframes(track);
            }
            state.selection = [];
            extendDuration(p);
          }),

        // ----------------------------------------------------------- keyframe selection
        setSelection: (refs) =>
          set((state) => {
            if (!refs.every((r) => finite(r.t))) return;
            state.selection = refs.map((r) => ({ ...r }));
            state.easingTarget = null;
          }),
        toggleSelection: (ref) =>
          set((state) => {
            if (!finite(ref.t)) return;
            const key = refKey(ref);
            const at = state.selection.findIndex((r) => refKey(r) === key);
            if (at >= 0) state.selection.splice(at, 1);
            else state.selection.push({ ...ref });
            state.easingTarget = null;
          }),
        moveSelection: (dt) => {
          const { selection, project } = get();
          if (selection.length === 0 || dt === 0 || !finite(dt)) return;
          // The same item may be listed twice; each moves once.
          const refs = [...new Map(selection.map((r) => [refKey(r), r])).values()];
          const earliest = Math.min(...refs.map((r) => r.t));
          const s = Math.max(dt, -earliest);
          if (!(s !== 0)) return;
          // Latest first when moving later (and earliest first when moving earlier), so a key
          // never lands on one that has still to move.
          refs.sort((a, b) => (s > 0 ? b.t - a.t : a.t - b.t));
          // The keys to move are found in the unchanged project and the touched tracks are
          // rebuilt whole: a drag of hundreds of keys then costs no more than the keys it moves.
          const moved = movedKeys(project, refs);
          if (moved.size === 0) {
            set((state) => {
              state.selection = selection.map((r) => ({ ...r, t: Math.max(0, r.t + s) }));
            });
            return;
          }
          // Everything new is frozen here, as the store would freeze it: handed over frozen, the
          // store skips walking thousands of untouched keys to freeze them.
          const tracks = Object.freeze(
            project.tracks.map((track) => {
              const keys = moved.get(track);
              if (!keys) return track;
              const next = track.keyframes.map((k, i) =>
                keys.has(i) ? Object.freeze({ ...k, t: Math.max(0, k.t + s) }) : k,
              );
              next.sort((x, y) => x.t - y.t);
              return Object.freeze({ ...track, keyframes: Object.freeze(next) });
            }),
          ) as Track[];
          const end = projectEndTime({ tracks });
          const nextSelection = Object.freeze(
            selection.map((r) => Object.freeze({ ...r, t: Math.max(0, r.t + s) })),
          ) as KeyframeRef[];
          set((state) => {
            state.project.tracks = tracks;
            if (end > state.project.duration) state.project.duration = end;
            state.selection = nextSelection;
          });
        },
        deleteSelection: () =>
          edit((p, state) => {
            if (state.selection.length === 0) return;
            for (const ref of state.selection) {
              for (const track of tracksForRef(p, ref)) {
                if (track.keyframes.some((k) => sameKeyTime(k.t, ref.t))) {
                  track.keyframes = track.keyframes.filter((k) => !sameKeyTime(k.t, ref.t));
                }
              }
            }
            pruneEmptyTracks(p);
            state.selection = [];
          }),

        pasteKeyframes: (clip) =>
          edit((p, state) => {
            const refs = pasteKeyframes(p, clip, state.playhead, state.selectedId);
            if (refs.length === 0) return;
            state.selection = refs;
            state.easingTarget = null;
          }),

        // ----------------------------------------------------------- playback, selection, view
        setPlayhead: (t) =>
          set((state) => {
            if (!finite(t)) return;
            state.playhead = Math.min(Math.max(0, t), state.project.duration);
          }),
        setPlaying: (playing) =>
          set((state) => {
            state.playing = playing;
            if (playing) state.recording = false;
          }),
        setRecording: (recording) =>
          set((state) => {
            state.recording = recording;
            if (recording) state.playing = false;
          }),
        select: (id) =>
          set((state) => {
            state.selectedId = id;
            state.easingTarget = null;
          }),
        setTimelineZoom: (zoom) =>
          set((state) => {
            if (!finite(zoom)) return;
            state.timelineZoom = Math.min(TIMELINE_ZOOM_MAX, Math.max(TIMELINE_ZOOM_MIN, zoom));
          }),
        setEasingTarget: (target) =>
          set((state) => {
            if (target && !finite(target.t)) return;
            state.easingTarget = target
              ? { targetId: target.targetId, groupId: target.groupId, t: target.t }
              : null;
            if (target) state.selection = [];
          }),
        setSegmentEasing: (easing) =>
          edit((p, state) => {
            const target = state.easingTarget;
            if (!target || !allFinite(easing)) return;
            for (const track of groupTracks(p, target.targetId, target.groupId)) {
              for (const key of track.keyframes) {
                if (sameKeyTime(key.t, target.t)) key.easing = cloneEasing(easing);
              }
            }
          }),
        setGizmoMode: (mode) => set({ gizmoMode: mode }),
        setGizmoDragging: (dragging) => set({ gizmoDragging: dragging }),
      };
    }),
  );
}

export type EditorStore = ReturnType<typeof createEditorStore>;

/** The application's one editor store (vanilla: usable without React). */
export const editorStore: EditorStore = createEditorStore();
