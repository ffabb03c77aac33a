/**
 * Scrolling a recorded site from the screen panel: dragging its preview, and the two keys
 * that play the whole recording over the project.
 */
import type { Easing } from "../animationTypes";
import type { DeviceModel } from "../catalog";
import type { EditorStore } from "../editorStore";
import { undoable } from "../edits";
import { evaluateTrack, findTrack, hasActiveTrack } from "../animation";
import type { Project } from "../project";

/** The recorder scrolls the page at this many CSS pixels per second. */
export const RECORDER_SCROLL_SPEED = 250;

/**
 * Scroll fraction per preview height dragged: one screen of the page (its height in points)
 * takes 1/250 s per point of the recording's duration.
 */
export function scrollStep(model: Pick<DeviceModel, "screen" | "pixelRatio">, duration: number) {
  if (!(duration > 0)) return 0;
  return model.screen.height / model.pixelRatio / RECORDER_SCROLL_SPEED / duration;
}

/** The scroll fraction while dragging: moving up by one preview height adds one step. */
export function draggedScroll(
  atPress: number,
  pressY: number,
  pointerY: number,
  previewHeight: number,
  step: number,
): number {
  if (!(previewHeight > 0)) return atPress;
  const next = atPress + ((pressY - pointerY) / previewHeight) * step;
  return Math.min(1, Math.max(0, next));
}

export interface ScrollKey {
  t: number;
  value: number;
  easing: Easing;
}

/** "Animar rolagem": the top of the page at the start, its end at the project's end. */
export function scrollKeys(duration: number, easing: Easing): ScrollKey[] {
  return [
    { t: 0, value: 0, easing },
    { t: duration, value: 1, easing },
  ];
}

export const ANIMATE_SCROLL_HISTORY = "animar rolagem";

/**
 * One undo step: `siteTime` keyed from the top at 0 s to the end at the project's end, both
 * keys with `easing`, and the stored scroll back at the top. The stored value is written
 * first, and only when writing it would not itself key the playhead's frame.
 */
export function animateSiteScroll(store: EditorStore, deviceId: string, easing: Easing): void {
  undoable(store, ANIMATE_SCROLL_HISTORY, (state) => {
    if (!state.project.devices.some((d) => d.id === deviceId)) return;
    if (!state.recording && !hasActiveTrack(state.project, deviceId, "siteTime")) {
      state.updateDevice(deviceId, { siteTime: 0 });
    }
    for (const key of scrollKeys(store.getState().project.duration, easing)) {
      store.getState().addKeyframe(deviceId, "siteTime", key.t, key.value, key.easing);
    }
  });
}

/** The device's scroll at time `t`: its track's value there, else the stored one. */
export function siteTimeAt(project: Project, t: number, deviceId: string): number {
  const track = findTrack(project, deviceId, "siteTime");
  const animated = track && evaluateTrack(track, t);
  return animated ?? project.devices.find((d) => d.id === deviceId)?.siteTime ?? 0;
}
