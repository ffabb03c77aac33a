/**
 * Pictures of several devices at once, drawn by the strip renderer: a scene family turning as
 * one, and an animation preset played over 24 frames. Used to make the shipped pictures.
 */
import { Box3, Group, PerspectiveCamera, Vector3 } from "three";
import { evaluateProject } from "../../model/animation";
import { createEditorStore } from "../../model/editorStore";
import { factoryWallpaper, findDeviceModel, getDeviceModel } from "../../model/catalog";
import { createDefaultProject } from "../../model/project";
import type { ScenePreset } from "../../model/presets";
import { sceneRadius } from "../lights";
import { DeviceInstance } from "../models/instance";
import { loadModel } from "../models/modelFiles";
import {
  drawStrip,
  FRAME_SIZE,
  placeCamera,
  placeLights,
  stripRig,
  wallpaperTexture,
} from "./stripRenderer";
import { STRIP_FRAMES } from "./turntableFrame";

const DEG = Math.PI / 180;

async function instanceOf(modelId: string): Promise<DeviceInstance> {
  const entry = getDeviceModel(modelId);
  const instance = new DeviceInstance(await loadModel(entry), entry);
  const color = entry.colors[0]?.hex;
  if (color) instance.setColor(color);
  const url = factoryWallpaper(entry, color);
  const texture = url ? await wallpaperTexture(url) : null;
  if (texture) instance.setScreenTexture(texture);
  return instance;
}

/** A scene family's devices, arranged as the family says and turning about their middle. */
export async function renderFamilyStripCanvas(family: ScenePreset): Promise<HTMLCanvasElement> {
  const instances = await Promise.all(family.devices.map((d) => instanceOf(d.modelId)));
  const arrangement = new Group();
  family.devices.forEach((d, i) => {
    const holder = new Group();
    holder.position.set(...d.position);
    holder.rotation.set(d.rotation[0] * DEG, d.rotation[1] * DEG, d.rotation[2] * DEG, "XYZ");
    holder.add(instances[i].root);
    arrangement.add(holder);
  });
  arrangement.updateMatrixWorld(true);
  const box = new Box3().setFromObject(arrangement);
  const centre = box.getCenter(new Vector3());
  const size = box.getSize(new Vector3());
  arrangement.position.sub(centre);
  const r = stripRig();
  placeLights(r, size.length() / 2);
  placeCamera(r.camera, Math.max(Math.hypot(size.x, size.z), size.y));
  r.turn.add(arrangement);
  try {
    return drawStrip(r);
  } finally {
    r.turn.remove(arrangement);
    r.turn.rotation.y = 0;
    instances.forEach((i) => i.dispose());
  }
}

/** An animation preset applied to the default device, seen through its own camera. */
export async function renderPresetStripCanvas(presetId: string): Promise<HTMLCanvasElement> {
  const store = createEditorStore(createDefaultProject());
  store.getState().applyAnimPreset(presetId);
  const project = store.getState().project;
  const device = project.devices[0];
  const instance = await instanceOf(device.modelId);
  const holder = new Group();
  holder.add(instance.root);
  const r = stripRig();
  placeLights(
    r,
    sceneRadius(
      [{ modelId: device.modelId, position: [0, 0, 0], scale: device.scale }],
      (id) => findDeviceModel(id)?.body,
    ),
  );
  const camera = new PerspectiveCamera(35, 1, 0.1, 500);
  r.turn.add(holder);
  const canvas = document.createElement("canvas");
  canvas.width = FRAME_SIZE * STRIP_FRAMES;
  canvas.height = FRAME_SIZE;
  const ctx = canvas.getContext("2d")!;
  try {
    for (let f = 0; f < STRIP_FRAMES; f++) {
      const scene = evaluateProject(project, (f / (STRIP_FRAMES - 1)) * project.duration);
      const d = scene.devices[0];
      holder.position.set(...d.position);
      holder.rotation.set(d.rotation[0] * DEG, d.rotation[1] * DEG, d.rotation[2] * DEG, "XYZ");
      holder.scale.setScalar(d.scale);
      const c = scene.camera;
      camera.fov = c.fov;
      camera.position.set(...c.position);
      camera.rotation.set(c.rotation[0] * DEG, c.rotation[1] * DEG, c.rotation[2] * DEG, "XYZ");
      camera.updateProjectionMatrix();
      camera.updateMatrixWorld(true);
      holder.updateMatrixWorld(true);
      r.gl.render(r.scene, camera);
      ctx.drawImage(r.gl.domElement, f * FRAME_SIZE, 0);
    }
    return canvas;
  } finally {
    r.turn.remove(holder);
    instance.dispose();
  }
}

/** A strip turned by `shift` frames: frame F of the result is frame F + shift of the input. */
export function shiftStrip(strip: HTMLCanvasElement, shift: number): HTMLCanvasElement {
  const out = document.createElement("canvas");
  out.width = strip.width;
  out.height = strip.height;
  const ctx = out.getContext("2d")!;
  const cut = (((shift % STRIP_FRAMES) + STRIP_FRAMES) % STRIP_FRAMES) * FRAME_SIZE;
  ctx.drawImage(strip, -cut, 0);
  ctx.drawImage(strip, strip.width - cut, 0);
  return out;
}
