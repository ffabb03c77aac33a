import type { CanvasProps } from "@react-three/fiber";
import { NeutralToneMapping, SRGBColorSpace, type WebGLRenderer } from "three";
import { livePixelRatio } from "../quality";

/**
 * The renderer every scene canvas gets, the editor's stage and a headless run's alike:
 * exports borrow it, so the two must draw the same picture.
 */
export function sceneCanvasProps() {
  return {
    dpr: livePixelRatio(),
    shadows: "variance",
    flat: false,
    gl: { alpha: true, antialias: true, preserveDrawingBuffer: true },
    camera: { fov: 35, near: 0.1, far: 500, position: [0, 0, 38] },
  } satisfies Partial<CanvasProps>;
}

/** Colour output as the scene is lit and exported; run once the renderer exists. */
export function setUpSceneRenderer(gl: WebGLRenderer) {
  gl.setClearColor(0x000000, 0);
  gl.outputColorSpace = SRGBColorSpace;
  gl.toneMapping = NeutralToneMapping;
  gl.toneMappingExposure = 0.6;
}
