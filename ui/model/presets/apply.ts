/**
 * Applying presets to the editor state. Both functions change a draft of the editor state in
 * place (the store runs them inside its copy-on-write update).
 */
import { CAMERA_TARGET } from "../animationTypes";
import { writePath } from "../animation/evaluate";
import { createDevice, type Device, type Project } from "../project";
import { uniqueDeviceName } from "../arrangement";
import { findAnimPreset } from "./animations";
import { buildPresetTracks, presetStartCamera } from "./build";
import { findScenePreset } from "./scenes";

/** The part of the editor state presets change. */
export interface PresetTargetState {
  project: Project;
  selectedId: string | null;
  playhead: number;
}

/** Replaces the scene's devices by a family's; their tracks go with them. Unknown ids do nothing. */
export function applyScenePresetTo(state: PresetTargetState, id: string): void {
  const family = findScenePreset(id);
  if (!family) return;
  // Build every device first, so a model missing from the catalog changes nothing.
  const devices: Device[] = [];
  for (const entry of family.devices) {
    const device = createDevice(entry.modelId);
    device.position = [...entry.position];
    device.rotation = [...entry.rotation];
    device.name = uniqueDeviceName(devices, device.name);
    devices.push(device);
  }
  const project = state.project;
  const replaced = new Set(project.devices.map((d) => d.id));
  project.devices = devices;
  project.tracks = project.tracks.filter((tr) => !replaced.has(tr.targetId));
  state.selectedId = devices[0].id;
}

/**
 * Replaces the camera animation and the animation of one device (the selected one, else the
 * first) by a preset's, and sets the duration to the preset's length.
 */
export function applyAnimPresetTo(state: PresetTargetState, id: string): void {
  const preset = findAnimPreset(id);
  if (!preset) return;
  const project = state.project;
  const target =
    project.devices.find((d) => d.id === state.selectedId) ?? project.devices[0] ?? undefined;
  const targetId = target?.id;

  project.duration = preset.duracao;
  if (target) {
    target.position = [0, 0, 0];
    target.rotation = [0, 0, 0];
  }
  project.tracks = project.tracks.filter(
    (tr) => tr.targetId !== CAMERA_TARGET && tr.targetId !== targetId,
  );

  const start = presetStartCamera(preset);
  project.camera.position = [...start.position];
  project.camera.rotation = [...start.rotation];
  project.camera.fov = start.fov;

  const tracks = buildPresetTracks(preset, preset.duracao, targetId);
  project.tracks.push(...tracks);
  // Stored values agree with where the animation starts.
  for (const track of tracks) {
    const record = track.targetId === CAMERA_TARGET ? project.camera : target;
    if (record) writePath(record, track.property, track.keyframes[0].value);
  }
  state.playhead = 0;
}
