/**
 * Setting up a scene family replaces the project's devices and their animation, so on a
 * project with work in it the catalogue asks first and offers a new project instead.
 */
import { undoable } from "../../model/edits";
import { editorStore, type EditorState } from "../../model/editorStore";
import { documentStore, type DocumentState } from "../../model/files/document";
import { frameAllDevices } from "../actions";

/**
 * True when replacing the scene would throw work away: a project opened from a file or a
 * draft, one with animation or several devices, or one edited in this session.
 */
export function sceneHoldsWork(
  editor: Pick<EditorState, "project" | "past" | "future">,
  document: Pick<DocumentState, "path" | "rascunhoId">,
): boolean {
  return (
    document.path !== null ||
    document.rascunhoId !== null ||
    editor.project.tracks.length > 0 ||
    editor.project.devices.length > 1 ||
    editor.past.length > 0 ||
    editor.future.length > 0
  );
}

/** Replaces the scene by the family and frames its devices: one undo step. */
export function applySceneFamily(id: string): void {
  undoable(editorStore, "aplicar cena", (s) => {
    s.applyScenePreset(id);
    frameAllDevices(editorStore.getState());
  });
}

/** Leaves the current project (its work is written first) and sets the family up in a new one. */
export async function applySceneFamilyInNewProject(id: string): Promise<void> {
  await documentStore.getState().newProject();
  applySceneFamily(id);
}
