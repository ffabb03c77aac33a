import { createPortal, useFrame } from "@react-three/fiber";
import { useState, type ReactNode } from "react";
import { Scene } from "three";
import { RenderRegistry } from "../registry";

/**
 * A scene of its own for what only the live view shows (the gizmo, the devices' pick boxes),
 * drawn over the scene with the same camera once the frame is drawn. Its objects take pointer
 * events like the scene's. The scene that exports draw never holds them, and while an export
 * borrows the renderer the layer is not drawn at all.
 */
export function EditingLayer({ children }: { children: ReactNode }) {
  const [layer] = useState(() => new Scene());
  // After the frame's own drawing (priority 1), without clearing it.
  useFrame(({ gl, camera }) => {
    if (RenderRegistry.exporting) return;
    const autoClear = gl.autoClear;
    gl.autoClear = false;
    gl.render(layer, camera);
    gl.autoClear = autoClear;
  }, 2);
  return <>{createPortal(children, layer)}</>;
}
