/**
 * The gizmo's drags wired to the editor: a press on a handle picks the drag kind (`gizmoDrag`),
 * and the handle tool runs it through the one drag contract, one history step per drag.
 */
import { Quaternion } from "three";
import { editorStore } from "../../../model/editorStore";
import { beginGesture } from "../../../model/edits";
import { startDrag } from "../../../input/drag";
import { createTool, toolDrag, type DragSteps, type Tool } from "../../../input/tool";
import { RenderRegistry } from "../../registry";
import { liveView, sceneNow, startPlaneDrag } from "../interaction";
import { useRotationReadout } from "../overlays";
import { gizmoDrag, type GizmoDrag } from "./drags";
import { AXIS_COLORS, type Handle, type Parts } from "./parts";
import { poseDial, type PoseMemory } from "./pose";

interface Pointer {
  x: number;
  y: number;
}

/** A press on a handle, as the handle tool reads it. */
interface HandlePress {
  handle: Exclude<Handle, { kind: "hub" }>;
  deviceId: string;
  x: number;
  y: number;
}

/** One gizmo's objects and what its drags share with its per-frame pose. */
export interface GizmoSession {
  parts: Parts;
  memory: PoseMemory;
  /** The handle being dragged, if any. */
  active: Handle | null;
  /** Starts the drag of `handle` for a press at (x, y); false when it cannot start there. */
  press(deviceId: string, handle: Handle, x: number, y: number): boolean;
}

export function createGizmoSession(parts: Parts, redraw: () => void): GizmoSession {
  const session: GizmoSession = {
    parts,
    memory: { depthAxis: null, box: null },
    active: null,
    press(deviceId, handle, x, y) {
      if (handle.kind === "hub") return pressHub(deviceId, x, y);
      if (!tool.onPointerDown({ handle, deviceId, x, y })) return false;
      startDrag(
        { x, y },
        toolDrag(tool, ({ event }) => ({ x: event.clientX, y: event.clientY })),
      );
      redraw();
      return true;
    },
  };

  // The hub moves the device in the camera's plane, as dragging the device itself does.
  const pressHub = (deviceId: string, x: number, y: number) => {
    const start = sceneNow().devices.find((d) => d.id === deviceId);
    if (!start) return false;
    session.active = { kind: "hub" };
    return startPlaneDrag(deviceId, [...start.position], x, y, {
      commitAtPress: true,
      onRelease: () => (session.active = null),
    });
  };

  const steps = (deviceId: string, handle: Handle, drag: GizmoDrag): DragSteps<Pointer> => {
    // The press is the step: a handle pressed and released in place still records one.
    const gesture = beginGesture(editorStore, drag.label, { atPress: true });
    session.active = handle;
    editorStore.getState().setGizmoDragging(true);
    document.body.style.cursor = "grabbing";
    const showDial = () => {
      const dial = drag.dial();
      if (!dial || handle.kind !== "rotate") return;
      poseDial(parts, dial);
      useRotationReadout.setState({
        value: (dial.total * 180) / Math.PI,
        ...dial.readout,
        color: AXIS_COLORS[handle.axis],
      });
    };
    showDial();
    const end = () => {
      gesture.end();
      session.active = null;
      document.body.style.cursor = "";
      useRotationReadout.setState({ value: null });
      editorStore.getState().setGizmoDragging(false);
      redraw();
    };
    return {
      move: ({ x, y }) => {
        const patch = drag.move(x, y);
        if (patch) gesture.apply((state) => state.updateDevice(deviceId, patch));
        showDial();
        redraw();
      },
      end,
      click: end,
      abandon: end,
    };
  };

  const tool: Tool<HandlePress, Pointer> = createTool(({ handle, deviceId, x, y }) => {
    const group = RenderRegistry.devices.get(deviceId);
    const view = liveView();
    const start = sceneNow().devices.find((d) => d.id === deviceId);
    if (!group || !view || !start) return null;
    const drag = gizmoDrag({
      handle,
      device: start,
      worldQuaternion: group.getWorldQuaternion(new Quaternion()),
      depthAxis: session.memory.depthAxis,
      view,
      x,
      y,
    });
    return drag ? steps(deviceId, handle, drag) : null;
  });

  return session;
}
