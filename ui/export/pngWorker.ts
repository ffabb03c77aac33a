/**
 * Encodes PNG files off the page's thread: the page's own encoder holds its thread for
 * about 130 ms a 1080p frame, during which nothing renders. A job's pixel buffer is sent
 * back as soon as the picture has been copied, so the page can read the next frame into it.
 */
import { NO_2D_CONTEXT } from "../render/canvasPixels";
import type { PngJob, PngReply } from "./pngWorkerProtocol";

interface WorkerScope {
  onmessage: ((event: MessageEvent<PngJob | "hello">) => void) | null;
  postMessage(message: PngReply, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
let surface: OffscreenCanvas | null = null;
let ctx: OffscreenCanvasRenderingContext2D | null = null;

function context(width: number, height: number): OffscreenCanvasRenderingContext2D {
  if (!surface || !ctx || surface.width !== width || surface.height !== height) {
    surface = new OffscreenCanvas(width, height);
    ctx = surface.getContext("2d");
  }
  if (!ctx) throw new Error(NO_2D_CONTEXT);
  return ctx;
}

scope.onmessage = (event) => {
  const job = event.data;
  if (job === "hello") {
    // The page uses these workers only once one has shown it can encode here.
    try {
      context(1, 1);
      scope.postMessage({ kind: "ready" });
    } catch (error) {
      scope.postMessage({ kind: "unable", error: String(error) });
    }
    return;
  }
  void encode(job);
};

async function encode({ id, width, height, pixels }: PngJob) {
  let blob: Blob | null = null;
  let error: string | null = null;
  try {
    const c = context(width, height);
    c.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    const file = surface!.convertToBlob({ type: "image/png" });
    scope.postMessage({ kind: "freed", id, pixels }, [pixels]);
    blob = await file;
    if (blob.size === 0) blob = null;
  } catch (e) {
    error = String(e);
    if (pixels.byteLength > 0) scope.postMessage({ kind: "freed", id, pixels }, [pixels]);
  }
  scope.postMessage({ kind: "done", id, blob, error });
}
