import type {
  Box3,
  Camera,
  DirectionalLight,
  Object3D,
  RectAreaLight,
  Scene,
  Texture,
  WebGLRenderer,
} from "three";

/** The live renderer context the frame compositor borrows. */
export interface LiveState {
  gl: WebGLRenderer;
  scene: Scene;
  camera: Camera;
  size: { width: number; height: number };
  frameloop: "always" | "demand" | "never";
  setFrameloop: (mode: "always" | "demand" | "never") => void;
  /** Renders one frame now, running the scene's per-frame callbacks first. */
  renderNow: () => void;
  /** Asks for a redraw of the live view. */
  invalidate: () => void;
  /** Canvas size in CSS pixels. */
  setSize: (width: number, height: number) => void;
}

export interface ScreenSlot {
  texture: Texture;
}

/**
 * The process-wide record through which code outside the scene components
 * reaches the live scene objects.
 */
export const RenderRegistry = {
  state: null as LiveState | null,
  devices: new Map<string, Object3D>(),
  /** Each device's drawn extent in its group's frame, as last measured (a new box each time). */
  bounds: new Map<string, Box3>(),
  screens: new Map<string, ScreenSlot>(),
  hinges: new Map<string, (value: number) => void>(),
  opacities: new Map<string, (value: number) => void>(),
  keyLights: new Map<string, DirectionalLight>(),
  softboxes: new Map<string, RectAreaLight>(),
  /** An export holds the live renderer. */
  exporting: false,
};

/** Registers `value` under `key` and returns the matching removal, which leaves a newer entry alone. */
export function register<V>(slot: Map<string, V>, key: string, value: V): () => void {
  slot.set(key, value);
  return () => {
    if (slot.get(key) === value) slot.delete(key);
  };
}
