/** The panel's view state and the one way a row or lane becomes active. */
import { editorStore } from "../../model/editorStore";
import { bindStore } from "../../bindings/bind";
import { createTimelineView, type LaneRef } from "./model/view";
import { CAMERA_ROW } from "./model/rows";

export const timelineView = createTimelineView();
export const useTimelineView = bindStore(timelineView);

/**
 * Makes a row or lane the active one and selects its object (none for the camera row, so the
 * inspector shows the camera); the keyframe selection is cleared unless a diamond was pressed.
 */
export function activateLane(lane: LaneRef | null, keepKeyframes = false): void {
  const selectedId = lane === null || lane.rowId === CAMERA_ROW ? null : lane.rowId;
  editorStore.getState().select(selectedId);
  timelineView.setState({ active: lane, activeFor: selectedId });
  if (!keepKeyframes && editorStore.getState().selection.length > 0) {
    editorStore.getState().setSelection([]);
  }
}
