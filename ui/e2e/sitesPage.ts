/**
 * Runs in the browser page of the recorded-site tests: scenarios over a real recording made
 * by the recorder program, served by the test at `/__recording.mp4`.
 */
import {
  PerspectiveCamera,
  Mesh,
  MeshBasicMaterial,
  PlaneGeometry,
  Scene,
  WebGLRenderer,
} from "three";
import { editorStore } from "../model/editorStore";
import { createDefaultProject, type Project, type SiteMedia } from "../model/project";
import { createFrameRenderer } from "../render/frameRenderer";
import { RenderRegistry } from "../render/registry";
import { installSiteMedia } from "../render/sites";
import { isFrameClosed } from "../render/sites/frames";
import { openRecording, rememberRecordingBytes } from "../render/sites/recordingSource";
import { SiteFrameCache, siteInstant } from "../render/sites/siteFrameCache";
import { SiteScreenTexture } from "../render/sites/siteTexture";
import { uploadShowsPicture } from "../render/sites/uploadCheck";
import { setSiteShell, siteRecordingStatus, startSiteRecording } from "../render/sites/recording";

async function recordingBytes(): Promise<Uint8Array> {
  return new Uint8Array(await (await fetch("/__recording.mp4")).arrayBuffer());
}

async function site(duration: number, width: number, height: number): Promise<SiteMedia> {
  const media: SiteMedia = { type: "site", url: "http://test", video: "", width, height, duration };
  rememberRecordingBytes(media, await recordingBytes());
  return media;
}

/** A cache over the real recording that counts decoded frames and started readers. */
function countingCache(media: SiteMedia) {
  const stats = { decoded: 0, readers: [] as number[] };
  const cache = new SiteFrameCache<VideoFrame>(media, {
    open: async (s) => {
      const opened = await openRecording(s);
      return {
        firstTimestamp: opened.firstTimestamp,
        samples(start, end) {
          stats.readers.push(start);
          const inner = opened.samples(start, end);
          return {
            async next() {
              const step = await inner.next();
              if (step.done) return step;
              const sample = step.value;
              return {
                done: false,
                value: {
                  timestamp: sample.timestamp,
                  toFrame: () => {
                    stats.decoded += 1;
                    return sample.toFrame();
                  },
                  close: () => sample.close(),
                },
              };
            },
            return: () => inner.return!(),
          };
        },
      };
    },
  });
  return { cache, stats };
}

const seconds = (frame: VideoFrame) => frame.timestamp / 1e6;

export async function sameKey(duration: number, w: number, h: number) {
  const { cache, stats } = countingCache(await site(duration, w, h));
  const [a, b] = await Promise.all([cache.ensure(0.5), cache.ensure(0.5)]);
  const afterFirst = stats.decoded;
  const c = await cache.ensure(0.505);
  return {
    shared: a === b,
    neighbour: c === a,
    time: seconds(a),
    afterFirst,
    afterSecond: stats.decoded,
    readers: stats.readers,
  };
}

export async function clampedEnd(duration: number, w: number, h: number) {
  const media = await site(duration, w, h);
  const { cache } = countingCache(media);
  const frame = await cache.ensure(siteInstant(media, 1.3));
  return { time: seconds(frame), width: frame.displayWidth, height: frame.displayHeight };
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Drives a screen texture backwards quickly, checking the frame on screen after every step. */
export async function backwardScrub(duration: number, w: number, h: number) {
  const media = await site(duration, w, h);
  const { cache, stats } = countingCache(media);
  const screen = new SiteScreenTexture(media, { invalidate: () => undefined, cache });
  let closedOnScreen = 0;
  let steps = 0;
  for (let s = 1; s >= 0; s -= 0.02) {
    screen.setSiteTime(s);
    await sleep(4);
    const image = screen.texture.image as VideoFrame | object;
    if (image instanceof VideoFrame) {
      steps++;
      if (isFrameClosed(image) || image.format === null) closedOnScreen++;
    }
  }
  screen.setSiteTime(0);
  for (
    let i = 0;
    i < 200 &&
    !(screen.texture.image instanceof VideoFrame && seconds(screen.texture.image) < 0.02);
    i++
  ) {
    await sleep(10);
  }
  const last = screen.texture.image as VideoFrame;
  const result = { closedOnScreen, steps, final: seconds(last), readers: stats.readers };
  screen.dispose();
  return result;
}

/** Broken `video` data: every request fails with a message, none hangs. */
export async function brokenRecordings() {
  const whole = await recordingBytes();
  const truncated = btoa(String.fromCharCode(...whole.subarray(0, 3000)));
  const cases = {
    garbage: "data:video/mp4;base64,@@@not-base64",
    truncated: `data:video/mp4;base64,${truncated}`,
    notVideo: `data:video/mp4;base64,${btoa("just some text, not a movie")}`,
  };
  const out: Record<string, string> = {};
  for (const [name, video] of Object.entries(cases)) {
    const media: SiteMedia = { type: "site", url: "x", video, width: 2, height: 2, duration: 8 };
    const cache = new SiteFrameCache(media);
    const outcome = await Promise.race([
      cache.ensure(1).then(
        () => "decoded",
        (e: Error) => e.message,
      ),
      sleep(15_000).then(() => "hung"),
    ]);
    out[name] = outcome;
  }
  return out;
}

function pixelAt(canvas: HTMLCanvasElement, fx: number, fy: number): number[] {
  const copy = document.createElement("canvas");
  copy.width = canvas.width;
  copy.height = canvas.height;
  const ctx = copy.getContext("2d")!;
  ctx.drawImage(canvas, 0, 0);
  const x = Math.round(fx * (canvas.width - 1));
  const y = Math.round(fy * (canvas.height - 1));
  return Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3));
}

/**
 * Exports the first and the last frame of a project whose only device shows the recording
 * with `siteTime` animated 0 → 1, through the real frame renderer on a small live scene
 * whose screen is a plane filling the frame.
 */
export async function exportTopAndBottom(duration: number, w: number, h: number) {
  installSiteMedia();
  const media = await site(duration, w, h);
  const base = createDefaultProject();
  const device = { ...base.devices[0], media, siteTime: 0 };
  const project: Project = {
    ...base,
    devices: [device],
    background: { type: "transparent" },
    camera: { ...base.camera, position: [0, 0, 38], rotation: [0, 0, 0], fov: 30 },
    tracks: [
      {
        id: "t",
        targetId: device.id,
        property: "siteTime",
        enabled: true,
        keyframes: [
          { id: "k0", t: 0, value: 0, easing: { kind: "linear" } },
          { id: "k1", t: base.duration, value: 1, easing: { kind: "linear" } },
        ],
      },
    ],
  };

  // The live scene: what the viewport would have registered.
  const outW = 120;
  const outH = 240;
  const gl = new WebGLRenderer({ preserveDrawingBuffer: true, alpha: true });
  gl.setSize(outW, outH, false);
  const scene = new Scene();
  const camera = new PerspectiveCamera(30, outW / outH, 0.1, 1000);
  const visibleHeight = 2 * 38 * Math.tan((30 * Math.PI) / 360);
  // The live screen checks its own uploads, with the real check on real decoded frames.
  const liveChecks: boolean[] = [];
  const screen = new SiteScreenTexture(media, {
    invalidate: () => undefined,
    check: (texture) => (liveChecks.push(uploadShowsPicture(gl, texture)), liveChecks.at(-1)!),
  });
  const plane = new Mesh(
    new PlaneGeometry(visibleHeight * (outW / outH), visibleHeight),
    new MeshBasicMaterial({ map: screen.texture }),
  );
  scene.add(plane);
  screen.setSiteTime(0.5);
  for (let i = 0; i < 500 && !(screen.texture.image instanceof VideoFrame); i++) await sleep(10);
  const liveFrame = screen.texture.image;

  let loop: "always" | "demand" | "never" = "demand";
  RenderRegistry.state = {
    gl,
    scene,
    camera,
    size: { width: outW, height: outH },
    frameloop: loop,
    setFrameloop: (m) => (loop = m),
    renderNow: () => gl.render(scene, camera),
    invalidate: () => undefined,
    setSize: () => undefined,
  };
  RenderRegistry.screens.set(device.id, { texture: screen.texture });
  editorStore.getState().loadProject(project);

  const samples: Record<string, number[]> = {};
  const fr = createFrameRenderer(project, outW, outH);
  try {
    for (const [name, t] of [
      ["first", 0],
      ["last", project.duration],
    ] as const) {
      await fr.prepareAt(t);
      fr.renderAt(t);
      samples[`${name}Safe`] = pixelAt(fr.canvas, 0.5, 0.02);
      samples[`${name}Upper`] = pixelAt(fr.canvas, 0.5, 0.25);
      samples[`${name}Lower`] = pixelAt(fr.canvas, 0.5, 0.85);
    }
  } finally {
    fr.dispose();
  }
  const restored = screen.texture.image === liveFrame;
  RenderRegistry.screens.delete(device.id);
  RenderRegistry.state = null;
  screen.dispose();
  gl.dispose();
  return { samples, restored, liveChecks };
}

/** Records into the editor's device through a stand-in shell that answers with the real file. */
export async function recordIntoDevice() {
  const bytes = await recordingBytes();
  const calls: unknown[] = [];
  setSiteShell({
    available: () => true,
    invoke: async (command, args) => {
      calls.push({ command, args });
      return bytes.slice().buffer;
    },
  });
  editorStore.getState().loadProject(createDefaultProject());
  const deviceId = editorStore.getState().project.devices[0].id;
  const entry = { screen: { width: 393, height: 852 }, pixelRatio: 1, safeAreaTop: 59 / 852 };
  await startSiteRecording(deviceId, "127.0.0.1:9/long.html", entry);
  const state = editorStore.getState();
  const media = state.project.devices[0].media;
  const status = siteRecordingStatus.getState()[deviceId];

  const before = editorStore.getState().project;
  await startSiteRecording("removed-device", "http://127.0.0.1:9/x", entry);
  const untouched = editorStore.getState().project === before;
  setSiteShell(null);
  return {
    calls,
    status,
    label: state.past.at(-1)?.label,
    media: media.type === "site" ? { ...media, video: media.video.slice(0, 22) } : media,
    siteTime: state.project.devices[0].siteTime,
    untouched,
    removedStatus: siteRecordingStatus.getState()["removed-device"],
  };
}

/** Milliseconds per served frame: random instants, forward jumps within 0.6 s, playback steps. */
export async function scrubBench(duration: number, w: number, h: number, seed: number) {
  let state = seed >>> 0;
  const random = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
  const end = duration - 0.05;
  const plans: Record<string, number[]> = { random: [], forward: [], playback: [] };
  for (let i = 0; i < 200; i++) plans.random.push(random() * end);
  let t = 0;
  for (let i = 0; i < 200; i++) {
    t += 0.02 + random() * 0.58;
    if (t > end) t = random();
    plans.forward.push(t);
  }
  for (let i = 0; i < 200; i++) plans.playback.push(2 + i / 60);

  const out: Record<string, { mean: number; median: number; p95: number; decoded: number }> = {};
  for (const [name, instants] of Object.entries(plans)) {
    const { cache, stats } = countingCache(await site(duration, w, h));
    await cache.ensure(instants[0]); // opening the file is not part of scrubbing
    const times: number[] = [];
    for (const instant of instants) {
      const start = performance.now();
      const frame = cache.peek(instant) ?? (await cache.ensure(instant));
      if (!frame) throw new Error("no frame");
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    out[name] = {
      mean: times.reduce((a, b) => a + b, 0) / times.length,
      median: times[times.length >> 1],
      p95: times[Math.floor(times.length * 0.95)],
      decoded: stats.decoded,
    };
    cache.dispose();
  }
  return out;
}
