/**
 * Arranging edits shared by several actions and panels; each changes the project through the
 * store's own actions and records no history step of its own (its caller does).
 */
import { evaluateProject } from "../../model/animation";
import { frameAllPose } from "../../model/arrangement";
import type { EditorState } from "../../model/editorStore";

/** Moves the camera, turned as it is, so every visible device shows whole in the frame. */
export function frameAllDevices(state: EditorState): void {
  const { project, playhead } = state;
  const scene = evaluateProject(project, playhead);
  const pose = frameAllPose(
    scene.camera,
    scene.devices,
    project.outputWidth / project.outputHeight,
  );
  if (pose) state.updateCamera(pose);
}
