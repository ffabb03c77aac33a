/**
 * PNG encoding for image sequences on a few workers, so the page renders the next frames
 * while earlier ones are encoded. Where workers cannot encode (no worker 2D canvas, or the
 * script does not load) the page's own encoder is used, as before.
 */
import { createPngEncoder, type PngEncoder } from "./canvas";
import type { PngJob, PngReply } from "./pngWorkerProtocol";

/** How long a new worker may take to say it can encode before the page encodes itself. */
const HELLO_TIMEOUT_MS = 5000;

export interface PooledPngEncoder extends PngEncoder {
  /** How many workers encode (0: the page's own encoder). */
  readonly workers: number;
  /** Stops the workers; jobs still running reject. */
  close(): void;
}

/** Workers beside the renderer: it needs most of the cores, so a third of them at most. */
export function pngWorkerCount(
  cores = (typeof navigator !== "undefined" && navigator.hardwareConcurrency) || 2,
): number {
  return Math.max(1, Math.min(3, Math.floor(cores / 3)));
}

interface Pending {
  resolve(blob: Blob | null): void;
  reject(error: Error): void;
}

interface Slot {
  worker: Worker;
  busy: number;
}

/**
 * An encoder whose `encode` takes the pixels at once (their buffer moves to a worker) and
 * hands each buffer to `recycle` once the picture is copied, for a later read to reuse.
 */
export async function startPngEncoder(
  width: number,
  height: number,
  recycle: (pixels: Uint8Array) => void,
  workers = pngWorkerCount(),
): Promise<PooledPngEncoder> {
  const slots = await startWorkers(workers);
  if (slots.length === 0) return pageEncoder(width, height, recycle);
  const pending = new Map<number, Pending>();
  let nextId = 0;
  let closed = false;
  const failAll = (error: Error) => {
    for (const job of pending.values()) job.reject(error);
    pending.clear();
  };
  for (const slot of slots) {
    slot.worker.onmessage = (event: MessageEvent<PngReply>) => {
      const reply = event.data;
      if (reply.kind === "freed") recycle(new Uint8Array(reply.pixels));
      if (reply.kind !== "done") return;
      slot.busy--;
      const job = pending.get(reply.id);
      pending.delete(reply.id);
      if (!job) return;
      if (reply.error) job.reject(new Error(reply.error));
      else job.resolve(reply.blob);
    };
    slot.worker.onerror = (event) => {
      event.preventDefault();
      failAll(new Error(event.message || "o codificador de PNG parou"));
    };
  }
  return {
    workers: slots.length,
    encode(rgba) {
      if (closed) return Promise.reject(new Error("codificador de PNG fechado"));
      // A view on part of a buffer, or a buffer of another size, is copied out first.
      const whole = rgba.byteOffset === 0 && rgba.buffer.byteLength === rgba.byteLength;
      const pixels = (whole ? rgba : rgba.slice()).buffer as ArrayBuffer;
      const slot = slots.reduce((a, b) => (b.busy < a.busy ? b : a));
      const id = nextId++;
      slot.busy++;
      const job: PngJob = { id, width, height, pixels };
      return new Promise<Blob | null>((resolve, reject) => {
        pending.set(id, { resolve, reject });
        slot.worker.postMessage(job, [pixels]);
      });
    },
    close() {
      if (closed) return;
      closed = true;
      for (const slot of slots) slot.worker.terminate();
      failAll(new Error("codificador de PNG fechado"));
    },
  };
}

function pageEncoder(
  width: number,
  height: number,
  recycle: (pixels: Uint8Array) => void,
): PooledPngEncoder {
  const png = createPngEncoder(width, height);
  return {
    workers: 0,
    encode(rgba) {
      const file = png.encode(rgba);
      recycle(rgba);
      return file;
    },
    close() {},
  };
}

/** The workers that answered that they can encode; none when workers cannot run here. */
async function startWorkers(count: number): Promise<Slot[]> {
  if (typeof Worker === "undefined") return [];
  const started = Array.from({ length: count }, () => {
    let worker: Worker;
    try {
      worker = new Worker(new URL("./pngWorker.ts", import.meta.url), { type: "module" });
    } catch {
      return Promise.resolve(null);
    }
    return new Promise<Slot | null>((resolve) => {
      const timer = setTimeout(() => finish(false), HELLO_TIMEOUT_MS);
      const finish = (ok: boolean) => {
        clearTimeout(timer);
        worker.onmessage = null;
        worker.onerror = null;
        if (!ok) worker.terminate();
        resolve(ok ? { worker, busy: 0 } : null);
      };
      worker.onmessage = (event: MessageEvent<PngReply>) => finish(event.data.kind === "ready");
      worker.onerror = (event) => {
        event.preventDefault();
        finish(false);
      };
      worker.postMessage("hello");
    });
  });
  const slots = (await Promise.all(started)).filter((s): s is Slot => s !== null);
  return slots;
}
