/**
 * H.264 MP4 and VP9 WebM built in memory by the media muxer, fed from the renderer's
 * canvas one frame at a time (the muxer's back-pressure paces the loop). Inside the desktop
 * shell H.264 is encoded by the shell, and VP9 too when the webview cannot keep alpha.
 */
import { BufferTarget, CanvasSource, Mp4OutputFormat, Output, WebMOutputFormat } from "mediabunny";
import { encoderSurface } from "./canvas";
import { movieEncoding } from "./codecs";
import { exportShell } from "./bridge";
import { abortError, EXPORT_CANCELLED } from "./errors";
import { routeToShell } from "./shellEncoders";
import { shellH264Accepts, vp9AlphaNeedsShell } from "./support";
import { progressAfter, type ExportResult, type FrameRenderer, type WriterOptions } from "./types";

export const NO_DATA = "O codificador não devolveu dados";
/** Key frames at least this often, so players can seek. */
const KEY_FRAME_SECONDS = 2;

export async function encodeMovie(
  renderer: FrameRenderer,
  options: WriterOptions,
  base: string,
): Promise<ExportResult> {
  const webm = options.format === "webm-alpha";
  const { width, height } = renderer;
  const encoding = movieEncoding(webm ? "vp9" : "h264", width, height);
  const viaShell = webm
    ? await vp9AlphaNeedsShell(width, height)
    : await shellH264Accepts(exportShell(), width, height);

  const target = new BufferTarget();
  const output = new Output({
    format: webm ? new WebMOutputFormat() : new Mp4OutputFormat({ fastStart: "in-memory" }),
    target,
  });
  const surface = encoderSurface(renderer.canvas);
  const source = new CanvasSource(surface.canvas as HTMLCanvasElement | OffscreenCanvas, {
    codec: webm ? "vp9" : "avc",
    bitrate: encoding.bitrate,
    fullCodecString: encoding.codecString,
    alpha: webm ? "keep" : "discard",
    keyFrameInterval: KEY_FRAME_SECONDS,
  });
  output.addVideoTrack(source, { frameRate: options.fps });

  routeToShell(viaShell ? (webm ? "vp9" : "avc") : null);
  let finished = false;
  try {
    await output.start();
    const total = options.times.length;
    for (let i = 0; i < total; i++) {
      if (options.signal?.aborted) throw abortError(EXPORT_CANCELLED);
      const t = options.times[i];
      await renderer.prepareAt(t);
      renderer.renderAt(t);
      surface.update();
      await source.add(i / options.fps, 1 / options.fps);
      options.onProgress?.(progressAfter(i, total));
    }
    await output.finalize();
    finished = true;
  } finally {
    if (!finished) await output.cancel().catch(() => {});
    routeToShell(null);
  }

  const bytes = target.buffer;
  if (!bytes || bytes.byteLength === 0) throw new Error(NO_DATA);
  const mimeType = webm ? "video/webm" : "video/mp4";
  return {
    blob: new Blob([bytes], { type: mimeType }),
    filename: `${base}.${webm ? "webm" : "mp4"}`,
    mimeType,
  };
}
