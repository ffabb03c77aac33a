import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useMemo, useRef } from "react";
import type { Mesh, Object3D } from "three";
import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/stores";
import { liveShadows } from "../exportShortcuts";
import { editorStore } from "../../model/editorStore";
import { FRAME_BUDGET, FrameBudget } from "../frameBudget";
import { livePixelRatio } from "../quality";
import { RenderRegistry } from "../registry";
import { markStart } from "../startMarks";

/** What the live viewport has drawn, for tests and benchmarks. */
export const liveFrameStats = {
  /** Frames drawn on the viewport's canvas. */
  drawn: 0,
  /** Whether the last frame was drawn at full quality. */
  full: true,
  /** Shadow maps drawn. */
  shadowMaps: 0,
};

/** Whether the viewport has drawn a device yet (it shows a loading state until it has). */
export const useDeviceShown = bindStore(createStore<{ shown: boolean }>(() => ({ shown: false })));

/** Whether a device group holds a drawn mesh of its own (not an editing aid). */
function holdsMesh(group: Object3D): boolean {
  let found = false;
  group.traverseVisible((o) => {
    if ((o as Mesh).isMesh && !o.userData.helper) found = true;
  });
  return found;
}

/**
 * Draws the live viewport's frames: on demand only, with the shadow map kept while nothing that
 * shapes it moves, and within the frame budget while things move (a lower resolution, then the
 * full-quality frame once they are still). Exports borrow the renderer and draw as they please.
 */
export function LiveFrames() {
  const invalidate = useThree((s) => s.invalidate);
  const gl = useThree((s) => s.gl);
  const budget = useMemo(() => new FrameBudget(), []);
  const shadows = useMemo(() => liveShadows(gl), [gl]);
  const settle = useRef<{ timer?: ReturnType<typeof setTimeout>; due: boolean }>({ due: false });

  useEffect(() => {
    const s = settle.current;
    useDeviceShown.setState({ shown: false });
    return () => clearTimeout(s.timer);
  }, []);

  useFrame((state) => {
    const { scene, camera } = state;
    if (RenderRegistry.exporting) {
      gl.render(scene, camera);
      return;
    }
    const now = performance.now();
    // A frame nobody asked for through invalidate comes from `renderNow`: a still frame at once.
    const cause = state.internal.frames === 0 ? "still" : settle.current.due ? "settle" : "change";
    settle.current.due = false;
    const plan = budget.plan(now, cause);
    const ratio = livePixelRatio() * plan.scale;
    if (gl.getPixelRatio() !== ratio) gl.setPixelRatio(ratio);
    shadows.beforeRender(scene, plan.shadows);
    gl.render(scene, camera);
    // The frame's cost: until the page can show the next one.
    requestAnimationFrame(() => budget.cost(plan.level, performance.now() - now));
    if (liveFrameStats.drawn++ === 0) markStart("primeiro quadro ao vivo");
    if (!useDeviceShown.getState().shown && [...RenderRegistry.devices.values()].some(holdsMesh))
      useDeviceShown.setState({ shown: true });
    liveFrameStats.full = plan.full;
    if (shadows.redrawn) liveFrameStats.shadowMaps++;
    clearTimeout(settle.current.timer);
    if (!plan.full) {
      // Playback is one long change, however slowly its frames come: the full-quality frame
      // waits until it stops.
      const arm = (ms: number) => {
        settle.current.timer = setTimeout(() => {
          if (editorStore.getState().playing) return arm(FRAME_BUDGET.settleMs);
          settle.current.due = true;
          invalidate();
        }, ms);
      };
      arm(Math.max(0, budget.settleAt() - now));
    }
  }, 1);
  return null;
}
