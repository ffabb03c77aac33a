// The inspector alone, on a heavy project: 12 devices whose every animatable number has a track
// of 200 keys. The bench drags the selected device's "Escala" field with the pointer.
import { Profiler } from "react";
import { createRoot } from "react-dom/client";
import { editorStore } from "../../ui/model/editorStore";
import { device, key, project, track } from "../../ui/model/testing/builders";
import { Inspector } from "../../ui/editor/inspector/Inspector";
import "../../ui/editor/theme";

const KEYS = 200;
const PATHS = [
  "position.0",
  "position.1",
  "position.2",
  "rotation.0",
  "rotation.1",
  "rotation.2",
  "scale",
  "opacity",
];
const devices = Array.from({ length: 12 }, (_, i) => device({ position: [i * 8 - 44, 0, 0] }));
const tracks = devices.flatMap((d, i) =>
  PATHS.map((path) =>
    track(
      d.id,
      path,
      Array.from({ length: KEYS }, (_, k) =>
        key(
          k * 0.05,
          path === "scale" || path === "opacity"
            ? 0.5 + 0.4 * Math.sin(k + i)
            : Math.sin(k * 0.3 + i) * 5,
        ),
      ),
    ),
  ),
);
editorStore.getState().loadProject(project({ devices, tracks, duration: KEYS * 0.05 }));
editorStore.getState().setPlayhead(3.025);
editorStore.getState().select(devices[0].id);

const w = window as unknown as Record<string, unknown>;
const frames: number[] = [];
let pending: number | null = null;
// Each display frame's work starts in its animation-frame callback (the field's update) and ends
// when React has committed what the store change asked for.
const raf = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback) =>
  raf((time) => {
    pending = performance.now();
    callback(time);
  });
const updates: number[] = [];
const renders: number[] = [];
const update = editorStore.getState().updateDevice;
editorStore.setState({
  updateDevice: (id, patch) => {
    const t0 = performance.now();
    update(id, patch);
    updates.push(performance.now() - t0);
  },
});
w.__bench = { frames, updates, renders, editor: editorStore };

createRoot(document.getElementById("root")!).render(
  <div
    style={{
      width: 268,
      height: 900,
      display: "flex",
      flexDirection: "column",
    }}
  >
    <Profiler
      id="inspector"
      onRender={(_id, _phase, actual) => {
        renders.push(actual);
        if (pending !== null) {
          frames.push(performance.now() - pending);
          pending = null;
        }
      }}
    >
      <Inspector />
    </Profiler>
  </div>,
);
