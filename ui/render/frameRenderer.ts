import { type Object3D, PerspectiveCamera, Vector2 } from "three";
import { evaluateProject, type EvaluatedScene } from "../model/animation";
import { editorStore } from "../model/editorStore";
import type { Device, Project } from "../model/project";
import {
  backgroundIsDrawn,
  cachedBackgroundImage,
  paintBackground,
  preloadBackgroundImage,
} from "./background";
import { lightDistance, sceneRadius } from "./lights";
import { RenderRegistry } from "./registry";
import { environmentRotationFor } from "./lights";
import { poseLightRig } from "./scene/Lights";
import { poseDeviceGroup } from "./scene/DeviceView";
import { bodyOf, poseCamera } from "./scene/SceneRoot";
import { exportShortcuts, type ExportShortcuts } from "./exportShortcuts";
import { renderReference } from "./quality";

export const VIEWPORT_NOT_READY = "Viewport não está pronto para exportar";
export const NO_BACKGROUND_CONTEXT = "contexto 2D indisponível para o fundo";

/** One exclusive renderer of finished frames at an output size. */
export interface FrameRenderer {
  canvas: HTMLCanvasElement;
  width: number;
  height: number;
  prepareAt: (t: number) => Promise<void>;
  renderAt: (t: number) => void;
  dispose: () => void;
  /** Whether the last frame drew its shadow map anew (always, in the reference mode). */
  readonly shadowRedrawn: boolean;
}

/** Marks between the steps of `renderAt`, for the per-pass benchmark. */
export interface FrameProbe {
  posed(): void;
  drawn(): void;
  painted(): void;
  composited(): void;
}

/**
 * The background as painted for the previous frame, copied back while it stays
 * the same (a still gradient is then painted once per export, not per frame).
 */
function backgroundKeeper(w: number, h: number, referenceWidth: number) {
  const kept = document.createElement("canvas");
  kept.width = w;
  kept.height = h;
  const keptCtx = kept.getContext("2d");
  let painted: { bg: EvaluatedScene["background"]; image: boolean } | null = null;
  return (ctx: CanvasRenderingContext2D, bg: EvaluatedScene["background"]) => {
    if (!keptCtx) return paintBackground(ctx, bg, w, h, referenceWidth);
    const image =
      bg.type === "image" && bg.src ? cachedBackgroundImage(bg.src) !== undefined : false;
    if (!painted || painted.image !== image || !sameFields(painted.bg, bg)) {
      paintBackground(keptCtx, bg, w, h, referenceWidth);
      painted = { bg, image };
    }
    ctx.globalCompositeOperation = "copy";
    ctx.drawImage(kept, 0, 0);
    ctx.globalCompositeOperation = "source-over";
  };
}

/**
 * Work that must finish before a frame at time t can be drawn (recorded-site
 * frames, for one). Hooks run in `prepareAt`; a failing hook is logged and
 * does not fail the frame.
 */
export type PrepareHook = (project: Project, scene: EvaluatedScene, t: number) => Promise<void>;
/** Synchronous posing added to `renderAt` (for example swapping a site frame into a screen texture). */
export type PoseHook = (project: Project, scene: EvaluatedScene, t: number) => void;
/** Undo of what a pose hook changed, run by `dispose`. */
export type RestoreHook = () => void;

const prepareHooks = new Set<PrepareHook>();
const poseHooks = new Set<PoseHook>();
const restoreHooks = new Set<RestoreHook>();

export function addFrameHooks(hooks: {
  prepare?: PrepareHook;
  pose?: PoseHook;
  restore?: RestoreHook;
}): () => void {
  if (hooks.prepare) prepareHooks.add(hooks.prepare);
  if (hooks.pose) poseHooks.add(hooks.pose);
  if (hooks.restore) restoreHooks.add(hooks.restore);
  return () => {
    if (hooks.prepare) prepareHooks.delete(hooks.prepare);
    if (hooks.pose) poseHooks.delete(hooks.pose);
    if (hooks.restore) restoreHooks.delete(hooks.restore);
  };
}

/** Poses every registered live object for an evaluated scene. */
export function poseScene(
  scene: EvaluatedScene,
  camera: PerspectiveCamera,
  threeScene: { environmentRotation: { copy: (e: import("three").Euler) => void } },
) {
  poseCamera(camera, scene.camera);
  const d = lightDistance(sceneRadius(scene.devices, bodyOf));
  for (const light of scene.lights) {
    const key = RenderRegistry.keyLights.get(light.id);
    const softbox = RenderRegistry.softboxes.get(light.id);
    if (key && softbox) poseLightRig(light, d, softbox, key);
  }
  threeScene.environmentRotation.copy(
    environmentRotationFor(scene.lights[0], scene.environment.rotation),
  );
  for (const device of scene.devices) poseDevice(device);
}

function poseDevice(device: Device) {
  const group = RenderRegistry.devices.get(device.id);
  if (!group) return;
  poseDeviceGroup(group, device);
  group.updateMatrixWorld(true);
  RenderRegistry.hinges.get(device.id)?.(device.lidOpen ?? 1);
  RenderRegistry.opacities.get(device.id)?.(device.opacity ?? 1);
}

/** Shallow equality of two records (a background's fields are all plain values). */
function sameFields(a: object, b: object): boolean {
  if (a === b) return true;
  const ka = Object.keys(a) as (keyof typeof a)[];
  return ka.length === Object.keys(b).length && ka.every((k) => a[k] === b[k]);
}

function isEditingAid(o: Object3D): boolean {
  return (
    o.userData.helper === true ||
    (o as { isTransformControls?: boolean }).isTransformControls === true
  );
}

export function createFrameRenderer(
  project: Project,
  width: number,
  height: number,
  probe?: FrameProbe,
): FrameRenderer {
  const live = RenderRegistry.state;
  if (!live) throw new Error(VIEWPORT_NOT_READY);
  const w = Math.max(1, Math.round(width));
  const h = Math.max(1, Math.round(height));
  let composite: HTMLCanvasElement | null = null;
  let ctx: CanvasRenderingContext2D | null = null;
  if (backgroundIsDrawn(project.background)) {
    composite = document.createElement("canvas");
    composite.width = w;
    composite.height = h;
    ctx = composite.getContext("2d");
    if (!ctx) throw new Error(NO_BACKGROUND_CONTEXT);
  }
  const { gl, scene } = live;
  const camera = live.camera as PerspectiveCamera;
  const savedSize = gl.getSize(new Vector2());
  const savedRatio = gl.getPixelRatio();
  const savedLoop = live.frameloop;
  RenderRegistry.exporting = true;
  const hidden: Object3D[] = [];
  scene.traverse((o) => {
    if (o.visible && isEditingAid(o)) {
      o.visible = false;
      hidden.push(o);
    }
  });
  live.setFrameloop("never");
  gl.setPixelRatio(1);
  gl.setSize(w, h, false);
  camera.aspect = w / h;
  camera.updateProjectionMatrix();
  const shortcuts: ExportShortcuts | null = renderReference() ? null : exportShortcuts(gl, scene);
  const keptBackground = shortcuts && ctx ? backgroundKeeper(w, h, project.outputWidth) : null;

  let disposed = false;
  const fr: FrameRenderer = {
    canvas: composite ?? gl.domElement,
    width: w,
    height: h,
    get shadowRedrawn() {
      return shortcuts?.shadowRedrawn ?? true;
    },
    async prepareAt(t) {
      const s = evaluateProject(project, t);
      await preloadBackgroundImage(s.background);
      for (const hook of prepareHooks) {
        try {
          await hook(project, s, t);
        } catch (e) {
          console.warn("frame do site na exportação:", e);
        }
      }
    },
    renderAt(t) {
      if (disposed) return;
      const s = evaluateProject(project, t);
      poseScene(s, camera, scene);
      camera.aspect = w / h;
      camera.updateProjectionMatrix();
      for (const hook of poseHooks) hook(project, s, t);
      shortcuts?.beforeRender();
      probe?.posed();
      // Per-frame callbacks run first so that aids which hide themselves while exporting do so.
      live.renderNow();
      probe?.drawn();
      if (ctx && composite) {
        if (keptBackground) keptBackground(ctx, s.background);
        else paintBackground(ctx, s.background, w, h, project.outputWidth);
        probe?.painted();
        ctx.drawImage(gl.domElement, 0, 0, w, h);
      }
      probe?.composited();
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      shortcuts?.restore();
      RenderRegistry.exporting = false;
      for (const o of hidden) o.visible = true;
      for (const hook of restoreHooks) hook();
      gl.setPixelRatio(savedRatio);
      gl.setSize(savedSize.x, savedSize.y, false);
      camera.aspect = savedSize.x / Math.max(1, savedSize.y);
      camera.updateProjectionMatrix();
      live.setFrameloop(savedLoop);
      const st = editorStore.getState();
      poseScene(evaluateProject(st.project, st.playhead), camera, scene);
      live.invalidate();
    },
  };
  return fr;
}

/** A PNG of the project at time t, at most 512 pixels on its longer side; null on any failure. */
export async function renderThumbnail(project: Project, t: number): Promise<string | null> {
  const { width: w, height: h } = thumbnailSize(project.outputWidth, project.outputHeight);
  let fr: FrameRenderer;
  try {
    fr = createFrameRenderer(project, w, h);
  } catch {
    return null;
  }
  try {
    await fr.prepareAt(t);
    fr.renderAt(t);
    return fr.canvas.toDataURL("image/png");
  } catch {
    return null;
  } finally {
    fr.dispose();
  }
}

export function thumbnailSize(outputWidth: number, outputHeight: number) {
  const a = Math.min(1, 512 / Math.max(outputWidth, outputHeight));
  return {
    width: Math.max(1, Math.round(outputWidth * a)),
    height: Math.max(1, Math.round(outputHeight * a)),
  };
}
