/**
 * The editor's state in tiers, and the one view over them that most code reads.
 *
 *   project tier (./stores/project.ts)  the document and its undo history: saved, undone
 *   session tier (./stores/session.ts)  playhead, playback, selection, zoom, gizmo: neither
 *   interface store (./interfaceStore)   tool, clipboard, dialogs: transient, outside both
 *   preferences (./i18n/store)           kept between runs, never undone
 *
 * `editorStore` joins the two tiers: its state is both side by side, its actions are both
 * tiers' actions, and an action that writes both is heard once. Per-frame code reads
 * `editorStore.getState()`; views bind it through `bindings/stores`; undoable edits go through
 * `./edits` — nothing else records a history step.
 */
import { createDefaultProject, type Project } from "./project";
import { createJoint, type EditorStore } from "./stores/joint";
import { createProjectStore, type ProjectStore } from "./stores/project";
import { createSessionStore } from "./stores/session";

export type { HistoryEntry } from "./history";
export type { LayerMove } from "./layerOrder";
export type { EditorState, EditorStore } from "./stores/joint";
export type { ProjectState, ProjectStore } from "./stores/project";
export type {
  EasingTarget,
  GizmoMode,
  SessionData,
  SessionState,
  SessionStore,
} from "./stores/session";
export { TIMELINE_ZOOM_MAX, TIMELINE_ZOOM_MIN } from "./stores/session";
export { MIN_DURATION } from "./stores/slices/settings";
export type { CameraPatch, LightPatch } from "./stores/slices/scene";
export type { AddDeviceOptions, DevicePatch } from "./stores/slices/devices";

export function createEditorStore(initial: Project = createDefaultProject()): EditorStore {
  const joint = createJoint();
  let project: ProjectStore | null = null;
  const session = createSessionStore(() => project!.getState().project);
  project = createProjectStore(initial, session, joint.together);
  return joint.join(project, session);
}

/** The application's one editor store (vanilla: usable without React). */
export const editorStore: EditorStore = createEditorStore();

/** Its two tiers, for code that reads or watches only one. */
export const projectStore = editorStore.tiers.project;
export const sessionStore = editorStore.tiers.session;
