import type { Texture } from "three";
import type { Device } from "../../model/project";

/**
 * Screen textures of kinds that need their own machinery (recorded sites) come
 * from a provider hook installed at start-up, before any device view mounts.
 * Without one, such screens show the model's own material.
 */
export type ScreenTextureHook = (device: Device) => Texture | null;

const none: ScreenTextureHook = () => null;
let provider: ScreenTextureHook = none;

export function setSiteTextureHook(hook: ScreenTextureHook | null): void {
  provider = hook ?? none;
}

export function useScreenTexture(device: Device): Texture | null {
  return provider(device);
}
