/**
 * The project tier (the document): the project being edited and its undo history. This is what
 * is saved and what undo walks; nothing else is.
 *
 *   project  the document, immutable: every edit publishes a new project that shares each
 *            record it did not touch, so history snapshots cost only what their edit changed
 *   past     undo stack of {project before a step, label}, oldest first (at most 100)
 *   future   redo stack
 *
 * Its actions live in slice modules by subject (./slices: settings, scene, devices, keyframes);
 * each is a function of a `SliceContext` returning a record of actions, and a new subject is a
 * new slice spread in below. Actions change the project (and, where an edit moves it too, the
 * session: the device just added becomes the selection) but never record a history step: only
 * `model/edits.ts` does, through `./commit`.
 */
import { createStore, type StoreApi } from "zustand/vanilla";
import { createDraft, finishDraft, type Draft } from "immer";
import type { HistoryEntry } from "../history";
import type { Project } from "../project";
import { initialSession, type SessionState, type SessionStore } from "./session";
import type { SliceContext } from "./slices/context";
import { settingsSlice, type SettingsActions } from "./slices/settings";
import { sceneSlice, type SceneActions } from "./slices/scene";
import { devicesSlice, type DeviceActions } from "./slices/devices";
import { keyframesSlice, type KeyframeActions } from "./slices/keyframes";

export interface HistoryActions {
  undo: () => void;
  redo: () => void;
  /** Makes a project current with an empty history and a fresh session (zoom and easing stay). */
  loadProject: (project: Project) => void;
}

export interface ProjectData {
  project: Project;
  past: HistoryEntry[];
  future: HistoryEntry[];
}

export type ProjectState = ProjectData &
  HistoryActions &
  SettingsActions &
  SceneActions &
  DeviceActions &
  KeyframeActions;

export type ProjectStore = StoreApi<ProjectState>;

export function createProjectStore(
  initial: Project,
  session: SessionStore,
  together: (change: () => void) => void,
): ProjectStore {
  return createStore<ProjectState>()((set, get) => {
    const context: SliceContext = {
      project: () => get().project,
      session: () => session.getState(),
      edit(recipe) {
        const project = createDraft(get().project);
        const draft = createDraft(session.getState());
        recipe(project as Project, draft as Draft<SessionState>);
        const nextProject = finishDraft(project) as Project;
        const nextSession = finishDraft(draft) as SessionState;
        together(() => {
          if (nextProject !== get().project) set({ project: nextProject });
          if (nextSession !== session.getState()) session.setState(nextSession, true);
        });
      },
    };

    const history: HistoryActions = {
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
        together(() => {
          set({ project, past: [], future: [] });
          // Another document: nothing of where the user was in the last one carries over
          // (its zoom, its chosen segment, whose ids may well exist here too).
          session.setState(initialSession());
        }),
    };

    return {
      project: initial,
      past: [],
      future: [],
      ...history,
      ...settingsSlice(context),
      ...sceneSlice(context),
      ...devicesSlice(context),
      ...keyframesSlice(context),
    };
  });
}
