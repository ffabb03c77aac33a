/**
 * Model benchmarks: evaluation of a heavy project at many times, and the memory the undo history
 * retains on a project holding large screen pictures. Run with `node --expose-gc` (see run.sh).
 */
import { performance } from "node:perf_hooks";
import { evaluateProject } from "../../ui/model/animation";
import { createEditorStore } from "../../ui/model/editorStore";
import {
  createDefaultProject,
  createDevice,
  type Project,
} from "../../ui/model/project";
import type { Track } from "../../ui/model/animationTypes";

const DEVICE_PATHS = [
  "position.0",
  "position.1",
  "position.2",
  "rotation.0",
  "rotation.1",
  "rotation.2",
  "scale",
  "opacity",
  "siteTime",
  "lidOpen",
];
const CAMERA_PATHS = [
  "position.0",
  "position.1",
  "position.2",
  "rotation.0",
  "rotation.1",
  "rotation.2",
  "fov",
];
const KINDS = [
  "linear",
  "easeIn",
  "easeOut",
  "easeInOut",
  "bezier",
  "hold",
] as const;

function heavyTrack(
  targetId: string,
  property: string,
  keys: number,
  duration: number,
): Track {
  return {
    id: crypto.randomUUID(),
    targetId,
    property,
    enabled: true,
    keyframes: Array.from({ length: keys }, (_, i) => {
      const kind = KINDS[i % KINDS.length];
      return {
        id: crypto.randomUUID(),
        t: (i / (keys - 1)) * duration,
        value: Math.sin(i) * 10,
        easing:
          kind === "bezier"
            ? { kind, bezier: [0.34, 1.56, 0.64, 1] }
            : { kind },
      };
    }),
  };
}

function heavyProject(): Project {
  const project = createDefaultProject();
  project.duration = 20;
  project.devices = Array.from({ length: 12 }, (_, i) => {
    const device = createDevice(i % 2 ? "macbook-16" : "iphone-16-pro");
    device.media = {
      type: "site",
      url: "https://example.org",
      video: "data:video/mp4;base64,AAAA",
      width: 390,
      height: 4000,
      duration: 8,
    };
    return device;
  });
  project.tracks = [
    ...CAMERA_PATHS.map((p) => heavyTrack("camera", p, 200, project.duration)),
    ...project.devices.flatMap((d) =>
      DEVICE_PATHS.map((p) => heavyTrack(d.id, p, 200, project.duration)),
    ),
  ];
  return project;
}

/** Mean CPU microseconds per call of `evaluateProject` over `calls` times drawn from `timeAt`. */
function timeEvaluate(
  project: Project,
  calls: number,
  timeAt: (i: number) => number,
): number {
  let sink = 0;
  // Warm up the optimiser before timing.
  for (let i = 0; i < 5_000; i++)
    sink += evaluateProject(project, timeAt(i)).camera.fov;
  const cpu = process.cpuUsage();
  for (let i = 0; i < calls; i++)
    sink += evaluateProject(project, timeAt(i)).camera.fov;
  const used = process.cpuUsage(cpu);
  if (Number.isNaN(sink)) console.log("");
  return (used.user + used.system) / calls;
}

function benchEvaluate(): {
  playback: number;
  scattered: number;
  unfrozen: number;
} {
  // Projects in the editor are frozen by the store's first edit, as here.
  const store = createEditorStore(heavyProject());
  store.getState().setName("bench");
  const project = store.getState().project;
  console.log(
    `heavy project: 12 devices, ${project.tracks.length} tracks of 200 keys`,
  );
  const frames = project.duration * 60;
  return {
    // Playback and export step through the timeline frame by frame.
    playback: timeEvaluate(project, 20_000, (i) => (i % frames) / 60),
    // Scrubbing jumps anywhere.
    scattered: timeEvaluate(
      project,
      20_000,
      (i) => ((i * 7919) % 20_000) * 0.001,
    ),
    // A project loaded but not edited yet is not frozen and takes the checked path.
    unfrozen: timeEvaluate(heavyProject(), 20_000, (i) => (i % frames) / 60),
  };
}

function gc(): void {
  const collect = (globalThis as { gc?: () => void }).gc;
  if (!collect) throw new Error("run with node --expose-gc");
  for (let i = 0; i < 4; i++) collect();
}

function benchHistory(): { imageBytes: number; retained: number } {
  const project = createDefaultProject();
  const pictureBytes = 2 * 1024 * 1024;
  project.devices = Array.from({ length: 10 }, (_, i) => {
    const device = createDevice("iphone-16-pro");
    device.media = {
      type: "image",
      src:
        "data:image/jpeg;base64," +
        String.fromCharCode(65 + i).repeat(pictureBytes),
      width: 1206,
      height: 2622,
    };
    return device;
  });
  project.background = {
    type: "image",
    src: "data:image/png;base64," + "Z".repeat(pictureBytes),
    blur: 0,
  };
  const store = createEditorStore(project);
  // One edit before measuring, so the copy-on-write machinery has frozen the project already.
  store.getState().setName("bench");
  gc();
  const before = process.memoryUsage().heapUsed;
  for (let i = 0; i < 100; i++) {
    const state = store.getState();
    state.commit("editar valor");
    const device = state.project.devices[i % state.project.devices.length];
    state.updateDevice(device.id, { scale: 0.5 + i / 1000 });
  }
  gc();
  const after = process.memoryUsage().heapUsed;
  if (store.getState().past.length !== 100)
    throw new Error("history did not keep 100 steps");
  const imageBytes = 11 * pictureBytes;
  return { imageBytes, retained: after - before };
}

const { playback, scattered, unfrozen } = benchEvaluate();
console.log(
  `evaluateProject, frames in order: ${playback.toFixed(1)} µs per call (target < 50)`,
);
console.log(
  `evaluateProject, times scattered over the timeline: ${scattered.toFixed(1)} µs per call`,
);
console.log(
  `evaluateProject, frames in order, project not frozen: ${unfrozen.toFixed(1)} µs per call`,
);
const { imageBytes, retained } = benchHistory();
console.log(
  `undo history, 100 single-field edits on a project with ${(imageBytes / 1048576).toFixed(0)} MB of data URLs: ` +
    `${(retained / 1048576).toFixed(3)} MB retained beyond the project (target < 2)`,
);
