/**
 * Dragging a model from the catalogue onto the viewport: one drag at a time, shared by the
 * tiles, the floating picture and the stage. The transfer carries the payload as JSON under
 * its own type, so other drops (files, text) never pass for a device.
 */
import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";

export const DEVICE_DRAG_TYPE = "application/x-vesk-device";

export interface DevicePayload {
  modelId: string;
  color?: string;
}

export interface DeviceDragState {
  item: DevicePayload | null;
  x: number;
  y: number;
  overCanvas: boolean;
  /** Where the pointer grabbed the picture, 0 … 1 on each axis. */
  anchor: { x: number; y: number };
  /** The turntable frame the picture showed when the drag began. */
  frame: number;
}

const empty = (): DeviceDragState => ({
  item: null,
  x: 0,
  y: 0,
  overCanvas: false,
  anchor: { x: 0.5, y: 0.5 },
  frame: 0,
});

export const deviceDragStore = createStore<DeviceDragState>()(() => empty());
export const useDeviceDrag = bindStore(deviceDragStore);

/** The grab point inside a picture box, each axis divided by its size and clamped to 0 … 1. */
export function dragAnchor(
  pointer: { x: number; y: number },
  box: { left: number; top: number; width: number; height: number },
): { x: number; y: number } {
  if (!(box.width > 0) || !(box.height > 0)) return { x: 0.5, y: 0.5 };
  const clamp = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0.5);
  return {
    x: clamp((pointer.x - box.left) / box.width),
    y: clamp((pointer.y - box.top) / box.height),
  };
}

/** Reads a device payload from a transfer's text; anything else is null. */
export function parsePayload(text: string): DevicePayload | null {
  try {
    const v = JSON.parse(text) as unknown;
    if (typeof v !== "object" || v === null) return null;
    const { modelId, color } = v as Record<string, unknown>;
    if (typeof modelId !== "string" || !modelId) return null;
    return typeof color === "string" ? { modelId, color } : { modelId };
  } catch {
    return null;
  }
}

let blank: HTMLCanvasElement | null = null;

/** A 1 × 1 transparent canvas kept off screen, to stand in for the webview's own drag image. */
function blankDragImage(): HTMLCanvasElement {
  if (!blank) {
    blank = document.createElement("canvas");
    blank.width = 1;
    blank.height = 1;
    Object.assign(blank.style, { position: "fixed", left: "-10px", top: "-10px" });
    document.body.append(blank);
  }
  return blank;
}

let stopListening: (() => void) | null = null;

/** Starts a device drag from a native dragstart on a picture. */
export function startDeviceDrag(
  event: DragEvent,
  item: DevicePayload,
  picture: Element,
  frame: number,
): void {
  const dt = event.dataTransfer;
  if (!dt) return;
  dt.setData(DEVICE_DRAG_TYPE, JSON.stringify(item));
  dt.effectAllowed = "copy";
  dt.setDragImage(blankDragImage(), 0, 0);
  const anchor = dragAnchor(
    { x: event.clientX, y: event.clientY },
    picture.getBoundingClientRect(),
  );
  stopListening?.();
  deviceDragStore.setState({ item, x: event.clientX, y: event.clientY, anchor, frame });

  // One position update per display frame, whatever the rate of drag events.
  let pending = 0;
  let latest = { x: event.clientX, y: event.clientY };
  const onDrag = (e: DragEvent) => {
    if (e.clientX === 0 && e.clientY === 0) return;
    latest = { x: e.clientX, y: e.clientY };
    if (!pending)
      pending = requestAnimationFrame(() => {
        pending = 0;
        deviceDragStore.setState(latest);
      });
  };
  document.addEventListener("dragover", onDrag);
  document.addEventListener("drag", onDrag);
  stopListening = () => {
    document.removeEventListener("dragover", onDrag);
    document.removeEventListener("drag", onDrag);
    if (pending) cancelAnimationFrame(pending);
    pending = 0;
    stopListening = null;
  };
}

/** Ends the drag, dropped or not: listener off, pending update cancelled, state empty. */
export function endDeviceDrag(): void {
  stopListening?.();
  deviceDragStore.setState(empty());
}
