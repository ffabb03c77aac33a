/**
 * What the stage hands to the editor's views above it: right-clicks (with the device under the
 * pointer, if any) and drags of things dropped onto the frame. The editor fills the handlers
 * in; the stage only reports, and draws the drop ring where it is told.
 */
import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";

export interface StageHandlers {
  /** A right-click at the pointer, on a device or (null) on the empty stage. */
  contextMenu?(x: number, y: number, deviceId: string | null): void;
  /** Whether a drag over the stage carries something that may be dropped there. */
  accepts?(event: DragEvent): boolean;
  /** The pointer of an accepted drag entered (true) or left (false) the stage's container. */
  over?(inside: boolean): void;
  /** An accepted drag was dropped; `frame` is the frame's box on the page. */
  drop?(event: DragEvent, frame: DOMRect): void;
}

export const stageHandlers: StageHandlers = {};

/** The ring under an accepted drag: its centre on the page, already clamped into the frame. */
export const useDropRing = bindStore(
  createStore<{ ring: { x: number; y: number } | null }>(() => ({
    ring: null,
  })),
);

const deviceMenus = new WeakSet<Event>();

/** Marks a right-click as already answered by the device under the pointer. */
export function markDeviceMenu(event: Event): void {
  deviceMenus.add(event);
}

export function isDeviceMenu(event: Event): boolean {
  return deviceMenus.has(event);
}
