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

const lightTargets = new Map<string, TargetId>();

/**
 * "light:" + the light's id. Evaluation looks lights up by this text on every frame; keeping one
 * text per light spares building and hashing a new one each time.
 */
export function lightTargetId(lightId: string): TargetId {
  let target = lightTargets.get(lightId);
  if (target === undefined) {
    target = LIGHT_TARGET_PREFIX + lightId;
    if (lightTargets.size >= 1024) lightTargets.clear();
    lightTargets.set(lightId, target);
  }
  return target;
}

export function targetKind(targetId: TargetId): TargetKind {
  if (targetId === CAMERA_TARGET) return "camera";
  if (targetId === BACKGROUND_TARGET) return "background";
  if (isLightTarget(targetId)) return "light";
  return "device";
}
