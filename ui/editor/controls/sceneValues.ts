/**
 * The inspector reads what the viewport shows: the project evaluated at the playhead. One
 * evaluation serves every field of a store change; each field then picks its own number, so a
 * change re-renders only the fields whose numbers moved.
 */
import { useEditorStore } from "../../bindings/stores";
import {
  evaluateProject,
  lightTargetId,
  readPath,
  targetKind,
  type EvaluatedScene,
} from "../../model/animation";
import type { TargetId } from "../../model/animationTypes";
import { editorStore, type EditorState } from "../../model/editorStore";
import type { Camera, Device, Light } from "../../model/project";

let last: { project: EditorState["project"]; playhead: number; scene: EvaluatedScene } | null =
  null;

export function sceneOf(state: Pick<EditorState, "project" | "playhead">): EvaluatedScene {
  if (last?.project !== state.project || last.playhead !== state.playhead) {
    last = {
      project: state.project,
      playhead: state.playhead,
      scene: evaluateProject(state.project, state.playhead),
    };
  }
  return last.scene;
}

/** The evaluated camera, light or device a target id names (the background is read whole). */
export function sceneRecord(
  scene: EvaluatedScene,
  targetId: TargetId,
): Camera | Light | Device | undefined {
  switch (targetKind(targetId)) {
    case "camera":
      return scene.camera;
    case "light":
      return scene.lights.find((l) => lightTargetId(l.id) === targetId);
    case "device":
      return scene.devices.find((d) => d.id === targetId);
    default:
      return undefined;
  }
}

export function sceneNumber(state: EditorState, targetId: TargetId, path: string): number {
  return readPath(sceneRecord(sceneOf(state), targetId), path);
}

/** One number of a camera, light or device as shown at the playhead. */
export function useSceneNumber(targetId: TargetId, path: string): number {
  return useEditorStore((s) => sceneNumber(s, targetId, path));
}

/** Any value derived from the evaluated scene; keep the result a plain value for cheap compares. */
export function useScene<T>(select: (scene: EvaluatedScene, state: EditorState) => T): T {
  return useEditorStore((s) => select(sceneOf(s), s));
}

/**
 * Writes one number through the target's update action. A list component is written with the
 * other components as shown, so changing X leaves Y and Z where the viewport has them.
 */
export function writeSceneNumber(targetId: TargetId, path: string, value: number): void {
  const state = editorStore.getState();
  const record = sceneRecord(sceneOf(state), targetId);
  if (!record) return;
  const [field, index] = path.split(".");
  let patch: Record<string, unknown>;
  if (index === undefined) {
    patch = { [field]: value };
  } else {
    const list = [...((record as unknown as Record<string, number[]>)[field] ?? [])];
    list[Number(index)] = value;
    patch = { [field]: list };
  }
  switch (targetKind(targetId)) {
    case "camera":
      state.updateCamera(patch);
      break;
    case "light":
      state.updateLight((record as Light).id, patch);
      break;
    case "device":
      state.updateDevice(targetId, patch);
      break;
  }
}
