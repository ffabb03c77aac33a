/**
 * Records of the animation: tracks of keyframes and the easing of each segment.
 * They are part of the project document and are written to project files as they stand.
 */

/** Shapes a keyframe's segment can take towards the next keyframe. */
export type EasingKind = "hold" | "linear" | "easeIn" | "easeOut" | "easeInOut" | "bezier";

/** Four cubic-bezier control values [x1, y1, x2, y2], as in CSS timing functions. */
export type BezierPoints = [number, number, number, number];

/** Shape of the segment from a keyframe to the next one; `bezier` only for kind "bezier". */
export interface Easing {
  kind: EasingKind;
  bezier?: BezierPoints;
}

export interface Keyframe {
  id: string;
  /** Seconds, never negative. */
  t: number;
  /** Value of the property path at `t` (degrees, units, 0–1 fractions or 0–255 channels). */
  value: number;
  easing: Easing;
}

/** Target of a track: a device id, "camera", "background" or "light:" followed by a light id. */
export type TargetId = string;

export interface Track {
  id: string;
  targetId: TargetId;
  /** A field name ("fov") or a field name, a full stop and a component index ("position.0"). */
  property: string;
  /** Sorted by `t`, ascending. */
  keyframes: Keyframe[];
  enabled: boolean;
}

export const CAMERA_TARGET = "camera";
export const BACKGROUND_TARGET = "background";
export const LIGHT_TARGET_PREFIX = "light:";
