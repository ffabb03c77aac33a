import { Plane, Raycaster, Vector2, Vector3, type Camera } from "three";
import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";
import { evaluateProject } from "../../model/animation";
import { interfaceStore, type Tool } from "../../model/interfaceStore";
import { beginGesture } from "../../model/edits";
import { startDrag } from "../../input/drag";
import { editorStore } from "../../model/editorStore";
import { RenderRegistry } from "../registry";
import { CLICK_TOLERANCE_PX, centreSnap, lockToDominantAxis, projectToScreen } from "./snapping";

export interface InteractionState {
  spaceHeld: boolean;
  zooming: boolean;
  /** The device drag's centre-line alignment, for the guides. */
  aligned: { x: boolean; y: boolean };
}

/** What the stage's own input is doing, shared by the stage, the scene and the bottom bar. */
export const useInteraction = bindStore(
  createStore<InteractionState>(() => ({
    spaceHeld: false,
    zooming: false,
    aligned: { x: false, y: false },
  })),
);

export function panMode(
  s: InteractionState = useInteraction.getState(),
  tool: Tool = interfaceStore.getState().tool,
): boolean {
  return s.spaceHeld || tool === "pan";
}

export function indicator(s: InteractionState, tool: Tool): "zoom" | "pan" | null {
  if (s.zooming) return "zoom";
  return panMode(s, tool) ? "pan" : null;
}

/** The canvas rectangle and camera of the live view, or null before it mounts. */
export function liveView(): { rect: DOMRect; camera: Camera } | null {
  const st = RenderRegistry.state;
  if (!st) return null;
  return { rect: st.gl.domElement.getBoundingClientRect(), camera: st.camera };
}

const raycaster = new Raycaster();

export function rayAt(clientX: number, clientY: number): Raycaster | null {
  const v = liveView();
  if (!v || v.rect.width <= 0 || v.rect.height <= 0) return null;
  const ndc = new Vector2(
    ((clientX - v.rect.left) / v.rect.width) * 2 - 1,
    -((clientY - v.rect.top) / v.rect.height) * 2 + 1,
  );
  raycaster.setFromCamera(ndc, v.camera);
  return raycaster;
}

/** The scene at the playhead, as every view reads it. */
export function sceneNow() {
  const s = editorStore.getState();
  return evaluateProject(s.project, s.playhead);
}

/** Pivot of camera moves: mean position of the visible devices, else the origin. */
export function cameraPivot(): [number, number, number] {
  const visible = sceneNow().devices.filter((d) => d.visible !== false);
  if (visible.length === 0) return [0, 0, 0];
  const sum = [0, 0, 0];
  for (const d of visible)
    for (let i = 0; i < 3; i++) sum[i] += Number.isFinite(d.position[i]) ? d.position[i] : 0;
  return [sum[0] / visible.length, sum[1] / visible.length, sum[2] / visible.length];
}

function redraw() {
  RenderRegistry.state?.invalidate();
}

/**
 * Moves a device in the camera-facing plane through its press point: used for
 * dragging the device itself and the gizmo's hub. One history step, recorded at
 * the first movement beyond the click tolerance.
 */
export function startPlaneDrag(
  deviceId: string,
  start: [number, number, number],
  clientX: number,
  clientY: number,
  opts: { commitAtPress?: boolean; onRelease?: () => void } = {},
): boolean {
  const view = liveView();
  const ray = rayAt(clientX, clientY);
  if (!view || !ray) return false;
  const normal = new Vector3();
  view.camera.getWorldDirection(normal).negate();
  const plane = new Plane().setFromNormalAndCoplanarPoint(normal, new Vector3(...start));
  const hit = ray.ray.intersectPlane(plane, new Vector3());
  if (!hit) return false;
  editorStore.getState().setGizmoDragging(true);
  const gesture = beginGesture(editorStore, "mover device", { atPress: opts.commitAtPress });
  startDrag(
    { x: clientX, y: clientY },
    {
      threshold: opts.commitAtPress ? 0 : CLICK_TOLERANCE_PX,
      onMove: ({ dx, dy, event }) => {
        const [lx, ly] = event.shiftKey ? lockToDominantAxis(dx, dy) : [dx, dy];
        const r = rayAt(clientX + lx, clientY + ly);
        const v = liveView();
        const p = r?.ray.intersectPlane(plane, new Vector3());
        if (!p || !v) return;
        const next = new Vector3(...start).add(p.sub(hit));
        const snapped = centreSnap(next, v.camera, v.rect.width, v.rect.height);
        gesture.apply((store) =>
          store.updateDevice(deviceId, { position: [snapped.x, snapped.y, snapped.z] }),
        );
        const s = projectToScreen(snapped, v.camera, v.rect.width, v.rect.height);
        useInteraction.setState({
          aligned: {
            x: Math.abs(s.x - v.rect.width / 2) <= 5,
            y: Math.abs(s.y - v.rect.height / 2) <= 5,
          },
        });
        redraw();
      },
      onEnd: () => finish(),
      onClick: () => finish(),
    },
  );
  const finish = () => {
    gesture.end();
    editorStore.getState().setGizmoDragging(false);
    opts.onRelease?.();
    redraw();
  };
  return true;
}
