import { Canvas } from "@react-three/fiber";
import { useEffect } from "react";
import { markStart } from "../../render/startMarks";
import { SceneRoot } from "../../render/scene/SceneRoot";
import { LiveFrames } from "../../render/viewport/LiveFrames";
import { sceneCanvasProps, setUpSceneRenderer } from "../../render/viewport/sceneCanvas";
import { connectRenderingSources } from "../shellConnection";
import { startShellDuties } from "../startup";
import "../theme";

connectRenderingSources();

/**
 * What a headless export mounts instead of the editor: the scene and its renderer, as the
 * editor's stage sets them up, and nothing else. The export draws every frame itself, so the
 * canvas never draws a live frame and is never shown: the page has nothing to paint but the
 * window's background.
 */
export function HeadlessStage() {
  useEffect(() => startShellDuties({ headless: true }), []);
  return (
    <div style={{ position: "fixed", inset: 0, visibility: "hidden" }}>
      <Canvas
        frameloop="never"
        {...sceneCanvasProps()}
        onCreated={({ gl }) => {
          markStart("renderizador criado");
          setUpSceneRenderer(gl);
        }}
        style={{ position: "absolute", inset: 0 }}
      >
        <SceneRoot />
        <LiveFrames />
      </Canvas>
    </div>
  );
}
