/**
 * The web side of a headless export: take the job from the shell, wait until the opened
 * project's scene is fully ready, export it to the job's destination and report back.
 */
import { documentStore } from "../model/files/document";
import { recentsStore } from "../model/files/lists";
import { exportShell, type ExportShell } from "./bridge";
import { messageOf } from "./errors";
import { editorStore } from "../model/editorStore";
import { sceneProblem } from "../model/screenMedia";
import { createRgbaReader } from "../render/canvasPixels";
import { makeFrameRenderer, exportStore } from "./exportStore";
import { estimateSize } from "./estimate";
import {
  frameCount,
  frameTimes,
  outputSizeFor,
  type ExportFormat,
  type FrameSpan,
} from "./formats";
import { setRenderReference } from "../render/quality";
import { runRenderProfile, RENDER_PROFILE } from "../render/profileJob";
import { lastFramePath } from "./prores";
import { lastShellFramePath } from "./shellEncoders";
import { lastReadbackMode, setReadbackMode, type ReadbackMode } from "../render/pixelReadback";
import { resetStageTimes, stageTimesLine, timeStage, waitStage } from "../render/stageTimes";
import { markStart, startMarksLine } from "../render/startMarks";
import { liveFrameStats } from "../render/viewport/LiveFrames";

export interface ExportJob {
  out: string;
  format: string;
  height: number;
  fps: number;
  /** "--frames A-B": only these frame indices (from 0, both included), at their times in the whole movie. */
  frames?: FrameSpan;
  /** Test runs may shorten the readiness wait; real jobs never send it. */
  readyTimeoutMs?: number;
  /** Frames drawn exactly as the live viewport draws them (PRAVELIN_RENDER_REFERENCE=1). */
  renderReference?: boolean;
  /** The read-back's way fixed for comparisons (PRAVELIN_READBACK); chosen by the renderer otherwise. */
  readback?: ReadbackMode;
}

/** The live scene, as far as readiness goes (filled in by the renderer). */
export interface SceneProbe {
  viewportMounted(): boolean;
  /** Visible devices, and how many of them have no scene object yet. */
  deviceGroups(): { visible: number; missing: number };
  /** Visible devices that should show a screen picture but have no texture yet. */
  screensMissing(): number;
  /** The 3D loader's progress while it is loading, else null. */
  loading(): { loaded: number; total: number; item: string | null } | null;
  /** Why a model or picture the scene needs could not be opened (it never will be), else null. */
  pictureFailure(): string | null;
  /**
   * Prepares what the first frame would otherwise prepare itself (compiling the scene's
   * shaders), while the page is waiting anyway: for pictures still being decoded, or for the
   * scene to stay ready. Drawing nothing, it changes no picture.
   */
  warmUp?(): void;
}

let probe: SceneProbe = {
  viewportMounted: () => false,
  deviceGroups: () => ({ visible: 0, missing: 0 }),
  screensMissing: () => 0,
  loading: () => null,
  pictureFailure: () => null,
};

export function setSceneProbe(next: SceneProbe) {
  probe = next;
}

export const READY_TIMEOUT_MS = 90_000;
const READY_POLL_MS = 100;
const READY_HOLD_MS = 600;
export const NOT_READY = "a cena não ficou pronta a tempo — ";
/** Logged when a timed loop starts, so the benchmark can take the CPU time from there. */
const EXPORT_STARTED = "[exportação] início do laço";
export const RELATIVE_DESTINATION = "o destino precisa ser um caminho absoluto: ";

/** Why the project can never be exported (it could not be read or parsed), or null. */
export function openingFailure(): string | null {
  const { error } = documentStore.getState();
  return error ? `o projeto não abriu: ${error}` : null;
}

/**
 * Why the opened project can never be drawn (a model or media kind this release does not
 * know, a model that could not be fetched, a remote or damaged picture, a frame out of
 * proportion), or null. Waiting cannot help.
 */
export function sceneFailure(scene: SceneProbe = probe): string | null {
  const doc = documentStore.getState();
  if (doc.home || doc.busy) return null;
  const problem = sceneProblem(editorStore.getState().project) ?? scene.pictureFailure();
  return problem ? `o projeto não pode ser desenhado: ${problem}` : null;
}

/** The first reason the scene is not ready to export, or null when it is. */
export function notReadyReason(
  sceneError: string | null,
  scene: SceneProbe = probe,
): string | null {
  const opening = openingFailure();
  if (opening) return opening;
  const doc = documentStore.getState();
  if (doc.home) return "o projeto ainda não abriu (tela inicial)";
  if (sceneError) return `erro na cena: ${sceneError}`;
  if (!scene.viewportMounted()) return "o viewport ainda não montou";
  const groups = scene.deviceGroups();
  if (groups.missing > 0) {
    return `${groups.missing} de ${groups.visible} aparelho(s) sem grupo na cena`;
  }
  const screens = scene.screensMissing();
  if (screens > 0) return `${screens} tela(s) sem textura carregada`;
  const loading = scene.loading();
  if (loading) return `carregando ${loading.loaded}/${loading.total}: ${loading.item || "?"}`;
  return null;
}

/** The shell refuses this first when it can read the project; the page always checks. */
export function outsideMovie(frames: FrameSpan, count: number): string {
  return `--frames ${frames.first}-${frames.last} fora do filme, que tem ${count} quadros (0-${count - 1})`;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Resolves once the scene has been ready for `READY_HOLD_MS` without a break; fails with
 * the current reason when that has not happened within the time limit, and at once with
 * `fatal`'s text when that gives one (waiting cannot help then).
 */
export async function waitUntilReady(
  reason: () => string | null,
  timeoutMs = READY_TIMEOUT_MS,
  fatal: () => string | null = () => null,
): Promise<void> {
  const start = Date.now();
  let readySince: number | null = null;
  for (;;) {
    const failure = fatal();
    if (failure) throw new Error(failure);
    const why = reason();
    const now = Date.now();
    if (why === null) {
      readySince ??= now;
      if (now - readySince >= READY_HOLD_MS) return;
    } else {
      readySince = null;
      if (now - start >= timeoutMs) throw new Error(NOT_READY + why);
    }
    await sleep(READY_POLL_MS);
  }
}

/** The job as the page's entry read it, before choosing what to mount; undefined until then. */
let readEarly: ExportJob | null | undefined;

/**
 * Asks the shell for its headless job before anything mounts (it hands it out once): a
 * headless run mounts only the scene. `runHeadlessJob` then runs this job.
 */
export async function readExportJob(
  invoke: (command: string) => Promise<unknown>,
): Promise<ExportJob | null> {
  const job = ((await invoke("export_job")) as ExportJob | null) ?? null;
  readEarly = job;
  return job;
}

/** Runs the shell's headless job, if there is one. Started once at start-up. */
export async function runHeadlessJob(shell: ExportShell = exportShell()): Promise<void> {
  let job: ExportJob | null;
  if (readEarly !== undefined) {
    job = readEarly;
    readEarly = undefined;
  } else {
    try {
      job = await shell.invoke<ExportJob | null>("export_job");
    } catch (error) {
      console.error("[exportação] não foi possível ler o trabalho:", error);
      return;
    }
  }
  if (!job) return;
  markStart("trabalho lido");
  // The job's project is opened to be rendered, not by the user: it stays out of the recent
  // files. The shell answers this question before the one for the file to open, so the
  // pause comes before that file is remembered.
  recentsStore.getState().pause();
  setRenderReference(job.renderReference === true);
  setReadbackMode(job.readback === "buffer" || job.readback === "direct" ? job.readback : null);
  // The page cannot know the terminal's working folder, and the shell's file access
  // refuses relative paths: say so now rather than after rendering every frame.
  if (!job.out.startsWith("/")) {
    await shell.invoke("export_done", { ok: false, message: `${RELATIVE_DESTINATION}${job.out}` });
    return;
  }

  let sceneError: string | null = null;
  const onError = (event: ErrorEvent) => {
    sceneError ??= messageOf(event.error ?? event.message);
  };
  const onRejection = (event: PromiseRejectionEvent) => {
    sceneError ??= messageOf(event.reason);
  };
  window.addEventListener("error", onError);
  window.addEventListener("unhandledrejection", onRejection);

  let ok = false;
  let message: string | undefined;
  try {
    let lastReason: string | null | undefined;
    await waitUntilReady(
      () => {
        // Each reason to wait, from when it was first seen, for the start's marks.
        const why = notReadyReason(sceneError);
        markStart(why === null ? "pronto" : `esperando: ${why}`);
        // Once every device is in the scene, whenever what it holds has changed.
        if (why !== lastReason && probe.viewportMounted() && probe.deviceGroups().missing === 0) {
          probe.warmUp?.();
        }
        lastReason = why;
        return why;
      },
      job.readyTimeoutMs ?? READY_TIMEOUT_MS,
      () => openingFailure() ?? sceneFailure(),
    );
    if (job.format === RENDER_ONLY || job.format === READBACK_ONLY) {
      message = await renderOnly(job, job.format === READBACK_ONLY);
      ok = true;
      return;
    }
    if (job.format === RENDER_PROFILE) {
      const project = editorStore.getState().project;
      const { width, height } = outputSizeFor(project, job.height);
      message = await runRenderProfile(
        project,
        width,
        height,
        frameTimes(project.duration, job.fps),
      );
      ok = true;
      return;
    }
    const frames = job.frames;
    if (frames) {
      const count = frameCount(editorStore.getState().project.duration, job.fps);
      if (frames.last >= count) throw new Error(outsideMovie(frames, count));
    }
    let format = job.format;
    if (format.startsWith(SIZE_ESTIMATE)) {
      format = format.slice(SIZE_ESTIMATE.length);
      await logSizeEstimate(format as ExportFormat, job);
    }
    const store = exportStore.getState();
    store.setFormat(format as ExportFormat);
    store.setResolution(job.height);
    store.setFps(job.fps);
    markStart("laço");
    console.info(
      `[exportação] arranque em ms: ${startMarksLine()}; quadros ao vivo: ${liveFrameStats.drawn}`,
    );
    console.info(EXPORT_STARTED);
    const started = performance.now();
    await exportStore.getState().runVideo({ path: job.out, frames, preview: false });
    const { error, donePath } = exportStore.getState();
    const rendered = frames
      ? frames.last - frames.first + 1
      : frameTimes(editorStore.getState().project.duration, job.fps).length;
    console.info(
      `[exportação] ${rendered} quadros em ${Math.round(performance.now() - started)} ms`,
    );
    const path = format === "prores" ? lastFramePath : lastShellFramePath;
    if (format !== "png-sequence") console.info(`[exportação] quadros pelo caminho ${path}`);
    console.info(`[exportação] etapas em ms: ${stageTimesLine()}`);
    if (lastReadbackMode) console.info(`[exportação] leitura dos quadros: ${lastReadbackMode}`);
    ok = !error;
    message = error ?? donePath ?? job.out;
  } catch (error) {
    message = messageOf(error);
  } finally {
    window.removeEventListener("error", onError);
    window.removeEventListener("unhandledrejection", onRejection);
    await shell.invoke("export_done", { ok, message: message ?? "" });
  }
}

/**
 * A job format for the export benchmark: every frame of the movie is prepared, rendered and
 * its GPU work waited for, but nothing is read back in full or written. Reports the time.
 */
export const RENDER_ONLY = "render-only";
/** As render-only, with every frame read back in full as an export reads it, and then dropped. */
export const READBACK_ONLY = "readback-only";

/**
 * A job format prefix for the size estimate's test and benchmark: "size-estimate+mp4" measures
 * the export dialog's estimate of the movie first, logs it, then exports as "mp4" does.
 */
export const SIZE_ESTIMATE = "size-estimate+";

async function logSizeEstimate(format: ExportFormat, job: ExportJob) {
  const project = editorStore.getState().project;
  const { width, height } = outputSizeFor(project, job.height);
  const started = performance.now();
  const bytes = Math.round(
    await estimateSize({
      format,
      project,
      width,
      height,
      fps: job.fps,
      createRenderer: makeFrameRenderer,
    }),
  );
  const ms = Math.round(performance.now() - started);
  console.info(`[exportação] estimativa de tamanho: ${bytes} bytes em ${ms} ms`);
}

async function renderOnly(job: ExportJob, readBack: boolean): Promise<string> {
  const project = editorStore.getState().project;
  const { width, height } = outputSizeFor(project, job.height);
  const times = frameTimes(project.duration, job.fps);
  const renderer = makeFrameRenderer(project, width, height);
  try {
    // Reading one pixel makes the GPU finish the frame, as a full read-back would. Without the
    // renderer's own way, one scaled-down pixel of the canvas is read.
    const sync = renderer.finishGpu ? null : createRgbaReader(1, 1);
    resetStageTimes();
    console.info(EXPORT_STARTED);
    const started = performance.now();
    let previous: Promise<unknown> = Promise.resolve();
    for (const t of times) {
      await waitStage("prepare", renderer.prepareAt(t));
      renderer.renderAt(t);
      if (readBack) {
        // One frame in flight, as in an export's loop.
        await waitStage("readWait", previous);
        previous = renderer.readPixels();
      } else {
        timeStage("gpuWait", () => (sync ? sync.read(renderer.canvas) : renderer.finishGpu?.()));
      }
    }
    await waitStage("readWait", previous);
    const ms = Math.round(performance.now() - started);
    console.info(`[exportação] ${times.length} quadros em ${ms} ms (só renderização)`);
    console.info(`[exportação] etapas em ms: ${stageTimesLine()}`);
    if (readBack) console.info(`[exportação] leitura dos quadros: ${lastReadbackMode}`);
    return `${job.format} ${times.length} quadros em ${ms} ms`;
  } finally {
    renderer.dispose();
  }
}
