/** Track target ids: "camera", "background", "light:" + a light id, or a device id. */
import {
  BACKGROUND_TARGET,
  CAMERA_TARGET,
  LIGHT_TARGET_PREFIX,
  type TargetId,
} from "../animationTypes";

export type TargetKind = "camera" | "background" | "light" | "device";

export function isLightTarget(targetId: TargetId): boolean {
  return targetId.startsWith(LIGHT_TARGET_PREFIX);
}

export function lightTargetId(lightId: string): TargetId {
  return LIGHT_TARGET_PREFIX + lightId;
}

export function targetKind(targetId: TargetId): TargetKind {
  if (targetId === CAMERA_TARGET) return "camera";
  if (targetId === BACKGROUND_TARGET) return "background";
  if (isLightTarget(targetId)) return "light";
  return "device";
}
