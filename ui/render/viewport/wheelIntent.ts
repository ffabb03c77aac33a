/**
 * What a wheel event over the stage means, as Linux desktop 3D tools read it: a mouse wheel's
 * notches zoom, a touchpad's two-finger scroll pans, and Ctrl (or ⌘) with either zooms, as a
 * touchpad pinch arrives.
 */

export type WheelIntent = "zoom" | "pan";

export interface WheelSample {
  deltaMode: number;
  deltaX: number;
  deltaY: number;
  ctrlKey: boolean;
  metaKey: boolean;
  /** The legacy notch count × 120 that WebKit still reports; absent elsewhere. */
  wheelDeltaY?: number;
}

/** One notch of a mouse wheel in the legacy unit. */
const NOTCH = 120;

export function wheelIntent(e: WheelSample): WheelIntent {
  if (e.ctrlKey || e.metaKey) return "zoom";
  // Lines or pages only come from wheels that step.
  if (e.deltaMode !== 0) return "zoom";
  // Touchpads scroll sideways as well; a plain wheel never does.
  if (e.deltaX !== 0) return "pan";
  const legacy = e.wheelDeltaY;
  if (typeof legacy === "number" && legacy !== 0) return legacy % NOTCH === 0 ? "zoom" : "pan";
  // Without the legacy value: whole, large steps are notches, small or fractional ones are not.
  return Number.isInteger(e.deltaY) && Math.abs(e.deltaY) >= 40 ? "zoom" : "pan";
}
