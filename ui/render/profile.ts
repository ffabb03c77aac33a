/**
 * The per-pass cost of exported frames, for the render benchmark: every frame
 * is drawn in the reference mode and in the export mode, with the GPU waited
 * for between passes so each pass's time is its own, and the two modes'
 * pictures are compared at the first, middle and last frames.
 */
import type { Material, WebGLRenderer } from "three";
import type { Project } from "../model/project";
import { createFrameRenderer, type FrameRenderer } from "./frameRenderer";
import { frameDiff, type FrameDiff } from "./frameDiff";
import { renderReference, setRenderReference } from "./quality";
import { RenderRegistry } from "./registry";

export interface PassCost {
  ms: number;
  /** Pixels written per frame (the main pass counts every multisample). */
  pixels: number;
  draws: number;
}

export interface ModeProfile {
  mode: "reference" | "export";
  frames: number;
  /** Frames whose shadow map was drawn anew. */
  shadowFrames: number;
  /** Mean per frame; the shadow passes average over every frame, redrawn or not. */
  passes: Record<
    "posing" | "shadowMap" | "shadowBlur" | "main" | "background" | "compositing" | "readback",
    PassCost
  >;
  /** Mean time per frame without the waits between passes (prepare, render, read-back). */
  frameMs: number;
}

export interface RenderProfile {
  width: number;
  height: number;
  devices: number;
  background: string;
  modes: ModeProfile[];
  /** Reference against export mode at the first, middle and last frames. */
  diffs: { t: number; diff: FrameDiff }[];
}

const isBlur = (m: Material) =>
  (m as { defines?: Record<string, unknown> }).defines?.VSM_SAMPLES !== undefined;

/** Wraps the renderer so the shadow pass and its blur report their time and draw calls. */
function instrument(gl: WebGLRenderer, finish: () => void) {
  const acc = { shadowMs: 0, blurMs: 0, shadowDraws: 0, blurDraws: 0, shadowPixels: 0 };
  const shadowMap = gl.shadowMap as unknown as { render: (...a: unknown[]) => void };
  const renderShadows = shadowMap.render;
  const drawBuffer = gl.renderBufferDirect;
  let inShadow = false;
  let blurStart = 0;
  gl.renderBufferDirect = function (this: WebGLRenderer, ...args) {
    if (inShadow) {
      if (isBlur(args[3] as Material)) {
        if (blurStart === 0) {
          finish();
          blurStart = performance.now();
        }
        acc.blurDraws++;
      } else {
        acc.shadowDraws++;
      }
    }
    return drawBuffer.apply(this, args);
  };
  shadowMap.render = function (this: unknown, ...args: unknown[]) {
    const before = acc.shadowDraws + acc.blurDraws;
    finish();
    const start = performance.now();
    inShadow = true;
    blurStart = 0;
    try {
      renderShadows.apply(this, args);
    } finally {
      inShadow = false;
    }
    finish();
    const end = performance.now();
    if (acc.shadowDraws + acc.blurDraws > before) {
      acc.shadowMs += (blurStart || end) - start;
      acc.blurMs += blurStart ? end - blurStart : 0;
    }
  };
  return {
    acc,
    undo() {
      gl.renderBufferDirect = drawBuffer;
      shadowMap.render = renderShadows;
    },
  };
}

function makeReader(width: number, height: number) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) throw new Error("contexto 2D indisponível");
  return (source: CanvasImageSource) => {
    ctx.clearRect(0, 0, width, height);
    ctx.drawImage(source, 0, 0);
    return new Uint8Array(ctx.getImageData(0, 0, width, height).data.buffer);
  };
}

async function profileMode(
  project: Project,
  gl: WebGLRenderer,
  width: number,
  height: number,
  times: number[],
  keep: Set<number>,
  kept: Map<number, Uint8Array>,
): Promise<ModeProfile> {
  const raw = gl.getContext();
  const finish = () => raw.finish();
  const marks = { posed: 0, drawn: 0, painted: 0, composited: 0 };
  const fr: FrameRenderer = createFrameRenderer(project, width, height, {
    posed: () => (marks.posed = performance.now()),
    drawn: () => {
      finish();
      marks.drawn = performance.now();
    },
    painted: () => (marks.painted = performance.now()),
    composited: () => (marks.composited = performance.now()),
  });
  const inst = instrument(gl, finish);
  const read = makeReader(width, height);
  const samples = Math.max(1, raw.getParameter(raw.SAMPLES) as number);
  const sum = {
    posing: 0,
    main: 0,
    background: 0,
    compositing: 0,
    readback: 0,
    frame: 0,
    draws: 0,
  };
  let shadowFrames = 0;
  let shadowSide = 0;
  try {
    // Warm-up: shaders and shadow targets at this size.
    await fr.prepareAt(times[0]);
    fr.renderAt(times[0]);
    read(fr.canvas);
    // The warm-up drew a shadow pass too: its draw calls count, its time does not.
    Object.assign(inst.acc, { shadowMs: 0, blurMs: 0 });
    for (const t of times) {
      await fr.prepareAt(t);
      marks.painted = 0;
      const start = performance.now();
      const shadowBefore = inst.acc.shadowMs + inst.acc.blurMs;
      const drawsBefore = inst.acc.shadowDraws + inst.acc.blurDraws;
      fr.renderAt(t);
      const calls =
        gl.info.render.calls - (inst.acc.shadowDraws + inst.acc.blurDraws - drawsBefore);
      const pixels = read(fr.canvas);
      const end = performance.now();
      if (keep.has(t)) kept.set(t, pixels.slice());
      const shadowMs = inst.acc.shadowMs + inst.acc.blurMs - shadowBefore;
      if (fr.shadowRedrawn) shadowFrames++;
      sum.posing += marks.posed - start;
      sum.main += marks.drawn - marks.posed - shadowMs;
      const painted = marks.painted || marks.drawn;
      sum.background += painted - marks.drawn;
      sum.compositing += marks.composited - painted;
      sum.readback += end - marks.composited;
      sum.frame += end - start;
      sum.draws += calls;
    }
    shadowSide = shadowMapSide();
  } finally {
    inst.undo();
    fr.dispose();
  }
  const n = times.length;
  const a = inst.acc;
  const composited = fr.canvas !== gl.domElement;
  const perShadow = 1 / (1 + shadowFrames);
  return {
    mode: renderReference() ? "reference" : "export",
    frames: n,
    shadowFrames,
    frameMs: sum.frame / n,
    passes: {
      posing: { ms: sum.posing / n, pixels: 0, draws: 0 },
      shadowMap: {
        ms: a.shadowMs / n,
        pixels: shadowSide * shadowSide,
        draws: Math.round(a.shadowDraws * perShadow),
      },
      shadowBlur: {
        ms: a.blurMs / n,
        pixels: 2 * shadowSide * shadowSide,
        draws: Math.round(a.blurDraws * perShadow),
      },
      main: {
        ms: sum.main / n,
        pixels: width * height * samples,
        draws: Math.round(sum.draws / n),
      },
      background: {
        ms: sum.background / n,
        pixels: composited ? width * height : 0,
        draws: composited ? 1 : 0,
      },
      compositing: {
        ms: sum.compositing / n,
        pixels: composited ? width * height : 0,
        draws: composited ? 1 : 0,
      },
      readback: { ms: sum.readback / n, pixels: width * height, draws: 1 },
    },
  };
}

/** The side of the shadow map in use. */
function shadowMapSide(): number {
  const caster = [...RenderRegistry.keyLights.values()].find((k) => k.castShadow);
  return caster?.shadow.mapSize.x ?? 0;
}

/**
 * Profiles `times` in both modes, `rounds` times each, alternating so that a
 * change in the machine's load falls on both alike.
 */
export async function profileRender(
  project: Project,
  gl: WebGLRenderer,
  width: number,
  height: number,
  times: number[],
  rounds = 2,
): Promise<RenderProfile> {
  const was = renderReference();
  const marks = [times[0], times[Math.floor((times.length - 1) / 2)], times[times.length - 1]];
  const keep = new Set(marks);
  const pictures = {
    reference: new Map<number, Uint8Array>(),
    export: new Map<number, Uint8Array>(),
  };
  const modes: ModeProfile[] = [];
  try {
    for (let r = 0; r < rounds; r++) {
      for (const reference of [true, false]) {
        setRenderReference(reference);
        const kept = pictures[reference ? "reference" : "export"];
        modes.push(await profileMode(project, gl, width, height, times, keep, kept));
      }
    }
  } finally {
    setRenderReference(was);
  }
  return {
    width,
    height,
    devices: project.devices.filter((d) => d.visible !== false).length,
    background: project.background.type,
    modes,
    diffs: marks.map((t) => ({
      t,
      diff: frameDiff(pictures.reference.get(t)!, pictures.export.get(t)!, width, height),
    })),
  };
}
