/**
 * The stage's side of a device drag: it accepts only device payloads, and a drop adds the
 * model where the pointer's line of sight meets the plane through the origin facing the camera.
 */
import { evaluateProject } from "../../model/animation";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import type { StageHandlers } from "../../render/viewport/stageHooks";
import { DEVICE_DRAG_TYPE, deviceDragStore, endDeviceDrag, parsePayload } from "./deviceDrag";
import { dropPosition } from "./dropPosition";

export const deviceDropHandlers: Required<Omit<StageHandlers, "contextMenu">> = {
  accepts: (e) => e.dataTransfer?.types.includes(DEVICE_DRAG_TYPE) ?? false,
  over: (inside) => {
    if (deviceDragStore.getState().overCanvas !== inside)
      deviceDragStore.setState({ overCanvas: inside });
  },
  drop: (e, frame) => {
    const item =
      deviceDragStore.getState().item ??
      parsePayload(e.dataTransfer?.getData(DEVICE_DRAG_TYPE) ?? "");
    endDeviceDrag();
    if (!item) return;
    const s = editorStore.getState();
    const camera = evaluateProject(s.project, s.playhead).camera;
    const position = dropPosition(camera, frame, {
      x: e.clientX - frame.left,
      y: e.clientY - frame.top,
    });
    undoable(editorStore, "adicionar device", (st) =>
      st.addDevice(item.modelId, {
        ...(item.color && { color: item.color }),
        ...(position && { position }),
      }),
    );
  },
};
