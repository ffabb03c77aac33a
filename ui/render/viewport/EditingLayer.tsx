import { createPortal, useFrame } from "@react-three/fiber";
import { useState, type ReactNode } from "react";
import { Scene } from "three";

/**
 * A scene of its own for what only the live view shows (the gizmo, the devices' pick boxes),
 * drawn over the scene with the same camera. Its objects take pointer events like the scene's.
 * The scene that exports draw never holds them: an export draws that scene alone.
 */
export function EditingLayer({ children }: { children: ReactNode }) {
  const [layer] = useState(() => new Scene());
  // A per-frame callback with a priority takes over drawing the frame: the scene first, then
  // this layer over it without clearing.
  useFrame(({ gl, scene, camera }) => {
    gl.render(scene, camera);
    const autoClear = gl.autoClear;
    gl.autoClear = false;
    gl.render(layer, camera);
    gl.autoClear = autoClear;
  }, 1);
  return <>{createPortal(children, layer)}</>;
}
