/** The scene around the devices: camera, lights, background, environment, scene and animation presets. */
import { BACKGROUND_TARGET, CAMERA_TARGET } from "../../animationTypes";
import { backgroundChannels, lightTargetId, pathsForTarget, readPath } from "../../animation";
import {
  createLight,
  type Background,
  type Camera,
  type Environment,
  type Light,
} from "../../project";
import { newId } from "../../ids";
import { applyAnimPresetTo, applyScenePresetTo, type PresetTargetState } from "../../presets/apply";
import {
  allFinite,
  autoKey,
  keyablePaths,
  mergePatch,
  type SessionDraft,
  type SliceContext,
} from "./context";
import type { Project } from "../../project";

export type CameraPatch = Partial<Camera>;
export type LightPatch = Partial<Omit<Light, "id">>;

export interface SceneActions {
  updateCamera: (patch: CameraPatch) => void;
  updateLight: (lightId: string, patch: LightPatch) => void;
  setBackground: (background: Background) => void;
  updateEnvironment: (patch: Partial<Environment>) => void;
  addLight: () => void;
  removeLight: (lightId: string) => void;
  applyScenePreset: (id: string) => void;
  applyAnimPreset: (id: string) => void;
}

/** Runs a preset on the project draft and the session fields presets move. */
function withPresetState(apply: (state: PresetTargetState) => void) {
  return (project: Project, s: SessionDraft) => {
    const state: PresetTargetState = { project, selectedId: s.selectedId, playhead: s.playhead };
    apply(state);
    s.selectedId = state.selectedId;
    s.playhead = state.playhead;
  };
}

export function sceneSlice({ edit }: SliceContext): SceneActions {
  return {
    updateCamera: (patch) =>
      edit((p, s) => {
        if (!allFinite(patch)) return;
        mergePatch(p.camera, patch);
        autoKey(p, s, CAMERA_TARGET, keyablePaths(CAMERA_TARGET, patch));
      }),
    updateLight: (lightId, patch) =>
      edit((p, s) => {
        const light = p.lights.find((l) => l.id === lightId);
        if (!light || !allFinite(patch)) return;
        mergePatch(light, patch);
        const target = lightTargetId(lightId);
        autoKey(p, s, target, keyablePaths(target, patch));
      }),
    setBackground: (background) =>
      edit((p, s) => {
        if (!allFinite(background)) return;
        p.background = background;
        const channels = backgroundChannels(background);
        const values: Array<[string, number]> = [];
        for (const path of pathsForTarget(BACKGROUND_TARGET)) {
          values.push([path, readPath(channels, path)]);
        }
        autoKey(p, s, BACKGROUND_TARGET, values);
      }),
    updateEnvironment: (patch) => {
      if (allFinite(patch)) edit((p) => mergePatch(p.environment, patch));
    },
    addLight: () => edit((p) => void p.lights.push(createLight(p.lights.length, newId()))),
    removeLight: (lightId) =>
      edit((p) => {
        if (p.lights.length <= 1 || !p.lights.some((l) => l.id === lightId)) return;
        const target = lightTargetId(lightId);
        p.lights = p.lights.filter((l) => l.id !== lightId);
        p.tracks = p.tracks.filter((tr) => tr.targetId !== target);
      }),
    applyScenePreset: (id) => edit(withPresetState((state) => applyScenePresetTo(state, id))),
    applyAnimPreset: (id) => edit(withPresetState((state) => applyAnimPresetTo(state, id))),
  };
}
