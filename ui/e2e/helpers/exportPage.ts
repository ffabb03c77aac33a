/**
 * Runs in the browser page of the export tests: a small stand-in for the frame compositor
 * that paints a known picture for each time, and an in-page fake of the desktop shell that
 * records every command it receives.
 */
import type { ExportShell } from "../../export/bridge";
import type { FrameRenderer } from "../../export/types";
import { createRgbaReader } from "../../render/canvasPixels";
import { pngFramesInFlight } from "../../export/pngSequence";
import { pngWorkerCount } from "../../export/pngWorkers";

/**
 * Left half: an opaque square that moves with t. Right half: a blue band at alpha 64.
 * Everything else stays fully transparent.
 */
export function fakeRenderer(width: number, height: number): FrameRenderer & { calls: string[] } {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d")!;
  const calls: string[] = [];
  let prepared: number | null = null;
  const reader = createRgbaReader(width, height);
  return {
    canvas,
    width,
    height,
    calls,
    async prepareAt(t) {
      calls.push(`prepare ${t.toFixed(4)}`);
      prepared = t;
    },
    renderAt(t) {
      if (prepared !== t) throw new Error(`renderAt(${t}) without prepareAt`);
      calls.push(`render ${t.toFixed(4)}`);
      ctx.clearRect(0, 0, width, height);
      ctx.fillStyle = "#ff3b30";
      const x = Math.round((t * width) / 4) % (width / 2);
      ctx.fillRect(x, height / 4, width / 4, height / 2);
      ctx.fillStyle = "rgba(0, 0, 255, 0.25)";
      ctx.fillRect((width * 3) / 4, 0, width / 4, height);
    },
    async readPixels() {
      return reader.read(canvas);
    },
    dispose() {
      calls.push("dispose");
    },
  };
}

export interface RecordedCall {
  command: string;
  args?: Record<string, unknown>;
  bytes?: number;
}

export function fakeShell(options: {
  failFrame?: number;
  savePath?: string | null;
  files?: Map<string, Uint8Array>;
}): ExportShell & { calls: RecordedCall[] } {
  const calls: RecordedCall[] = [];
  let frames = 0;
  // Files written piece by piece ("stream_*"), kept in `files` once closed.
  const streams = new Map<number, { path: string; bytes: Uint8Array }>();
  let nextStream = 1;
  return {
    calls,
    available: () => true,
    async invoke<T>(command: string, args?: Record<string, unknown>) {
      calls.push({ command, args });
      if (command === "prores_available") return true as T;
      if (command === "prores_finish") return frames as T;
      if (command === "stream_open") {
        streams.set(nextStream, { path: String(args?.path), bytes: new Uint8Array() });
        return nextStream++ as T;
      }
      const stream = streams.get(Number(args?.id));
      if (command === "stream_close" && stream) options.files?.set(stream.path, stream.bytes);
      if (command === "stream_close" || command === "stream_abort")
        streams.delete(Number(args?.id));
      return null as T;
    },
    async invokeBinary<T>(command: string, body: Uint8Array, args?: Record<string, unknown>) {
      calls.push({ command, bytes: body.byteLength });
      const stream = streams.get(Number(args?.id));
      if (command === "stream_write" && stream) {
        const end = Number(args?.position) + body.byteLength;
        const grown = new Uint8Array(Math.max(end, stream.bytes.byteLength));
        grown.set(stream.bytes);
        grown.set(body, Number(args?.position));
        stream.bytes = grown;
        return null as T;
      }
      if (command === "prores_frame" && frames === options.failFrame) {
        throw "quadro com 12 bytes; esperados 12288";
      }
      frames++;
      return null as T;
    },
    async saveDialog() {
      return options.savePath ?? null;
    },
    async writeBinaryFile(path: string, bytes: Uint8Array) {
      calls.push({ command: "write", args: { path }, bytes: bytes.byteLength });
      options.files?.set(path, bytes);
    },
  };
}

export async function base64Of(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

// What the tests call in the page, one function per scenario.

import { encodeFrames } from "../../export/writers";
import { exportStill } from "../../export/still";
import { exportProRes } from "../../export/prores";
import { setExportShell } from "../../export/bridge";
import { setFrameRendererFactory, exportStore } from "../../export/exportStore";
import { editorStore } from "../../model/editorStore";
import { createDefaultProject } from "../../model/project";
import type { ExportFormat } from "../../export/formats";

export async function runWriter(format: ExportFormat, frames: number, fps: number) {
  const renderer = fakeRenderer(64, 48);
  const times = Array.from({ length: frames }, (_, i) => i / fps);
  const result = await encodeFrames(renderer, { format, fps, times }, "Demo");
  return {
    b64: await base64Of(result.blob),
    filename: result.filename,
    mimeType: result.mimeType,
    calls: renderer.calls,
  };
}

export async function stills() {
  const png = await exportStill(fakeRenderer(64, 48), 0, "Demo");
  const jpeg = await exportStill(fakeRenderer(64, 48), 0, "Demo", "jpeg");
  return Promise.all(
    [png, jpeg].map(async (r) => ({
      filename: r.filename,
      mimeType: r.mimeType,
      b64: await base64Of(r.blob),
    })),
  );
}

/** Cancels each in-memory writer once its third frame is done. */
export async function cancelAfterThree() {
  const results: Record<string, string> = {};
  for (const format of ["mp4", "webm-alpha", "png-sequence"] as const) {
    const renderer = fakeRenderer(64, 48);
    const controller = new AbortController();
    const times = Array.from({ length: 12 }, (_, i) => i / 24);
    const onProgress = (p: { frame: number }) => {
      if (p.frame === 3) controller.abort();
    };
    try {
      await encodeFrames(
        renderer,
        { format, fps: 24, times, onProgress, signal: controller.signal },
        "Demo",
      );
      results[format] = "finished";
    } catch (error) {
      const e = error as Error;
      const frames = renderer.calls.filter((c) => c.startsWith("render")).length;
      results[format] = `${e.name}: ${e.message} after ${frames} frames`;
    }
  }
  results.pngFramesInFlight = String(pngFramesInFlight(pngWorkerCount()));
  return results;
}

export async function proresRun(shellOptions: { failFrame?: number }, cancelAt?: number) {
  const shell = fakeShell(shellOptions);
  const controller = new AbortController();
  const progress: number[] = [];
  let outcome = "finished";
  try {
    await exportProRes(
      fakeRenderer(64, 48),
      {
        fps: 24,
        times: Array.from({ length: 6 }, (_, i) => i / 24),
        path: "/tmp/Demo.mov",
        signal: controller.signal,
        onProgress: (p) => {
          progress.push(p.frame);
          if (p.frame === cancelAt) controller.abort();
        },
      },
      shell,
    );
  } catch (error) {
    outcome = error instanceof Error ? `${error.name}: ${error.message}` : String(error);
  }
  const calls = shell.calls.map((c) => `${c.command}${c.bytes ? ` ${c.bytes}` : ""}`);
  return { outcome, progress, calls };
}

/** The export store's video run with a destination, then a still whose dialog is dismissed. */
export async function storeRun() {
  const files = new Map<string, Uint8Array>();
  setExportShell(fakeShell({ files, savePath: null }));
  editorStore.getState().loadProject({ ...createDefaultProject(), name: "Demo", duration: 0.25 });
  const renderers: { calls: string[] }[] = [];
  setFrameRendererFactory((_project, width, height) => {
    const r = fakeRenderer(width, height);
    renderers.push(r);
    return r;
  });
  const store = exportStore;
  store.getState().setFormat("png-sequence");
  store.getState().setResolution(360);
  store.getState().setFps(24);
  await store.getState().runVideo({ path: "/saida/Demo.zip" });
  const afterVideo = { ...store.getState() };
  await store.getState().runImage();
  return {
    done: afterVideo.done,
    donePath: afterVideo.donePath,
    preview: afterVideo.donePreview?.slice(0, 22),
    running: afterVideo.running,
    written: [...files.keys()],
    size: [...files.values()][0]?.byteLength ?? 0,
    lastCalls: renderers[0].calls.slice(-3),
    imageError: store.getState().error,
    disposed: renderers.map((r) => r.calls.filter((c) => c === "dispose").length),
  };
}
