/**
 * H.264 MP4 and VP9 WebM made by the media muxer. Inside the desktop shell the movie
 * streams to its destination as it is made (see fileStream.ts) and H.264 is encoded by the
 * shell, VP9 too when the webview cannot keep alpha: the muxer then takes the shell's
 * packets as they are (see shellEncoders.ts). Otherwise the webview's encoder reads the
 * renderer's canvas (the muxer's back-pressure paces the loop); in a plain browser the
 * movie is built in memory and downloaded.
 */
import {
  BufferTarget,
  CanvasSource,
  EncodedVideoPacketSource,
  Mp4OutputFormat,
  Output,
  StreamTarget,
  WebMOutputFormat,
} from "mediabunny";
import { encoderSurface } from "./canvas";
import { movieEncoding } from "./codecs";
import { exportShell } from "./bridge";
import { abortError, EXPORT_CANCELLED } from "./errors";
import type { FileStream } from "./fileStream";
import { encodeInShell } from "./shellEncoders";
import { shellH264Accepts, vp9AlphaNeedsShell } from "./support";
import { progressAfter, type ExportResult, type FrameRenderer, type WriterOptions } from "./types";

export const NO_DATA = "O codificador não devolveu dados";
/** Key frames at least this often, so players can seek. */
const KEY_FRAME_SECONDS = 2;
/** Writes reach the shell in pieces of at most this size. */
const STREAM_CHUNK_BYTES = 4 << 20;

/**
 * Where a movie goes: a file the shell writes as the movie is made (opened by the caller,
 * finished or aborted here), or memory.
 */
export interface MovieDestination {
  path: string;
  file: FileStream;
}

export async function encodeMovie(
  renderer: FrameRenderer,
  options: WriterOptions,
  base: string,
  destination?: MovieDestination,
): Promise<ExportResult> {
  const webm = options.format === "webm-alpha";
  const { width, height } = renderer;
  const encoding = movieEncoding(webm ? "vp9" : "h264", width, height, options.fps);
  const viaShell = webm
    ? await vp9AlphaNeedsShell(width, height)
    : await shellH264Accepts(exportShell(), width, height);

  const total = options.times.length;
  const mimeType = webm ? "video/webm" : "video/mp4";
  const filename = `${base}.${webm ? "webm" : "mp4"}`;
  const file: FileStream | null = destination?.file ?? null;
  let output: Output | null = null;
  let finished = false;
  try {
    const target = file
      ? new StreamTarget(file.writable, { chunked: true, chunkSize: STREAM_CHUNK_BYTES })
      : new BufferTarget();
    // Streamed, the MP4's index goes into room kept for it at the front (its size follows
    // from the frame count), so players can start before the whole file has loaded.
    output = new Output({
      format: webm
        ? new WebMOutputFormat()
        : new Mp4OutputFormat({ fastStart: file ? "reserve" : "in-memory" }),
      target,
    });
    if (viaShell) {
      const source = new EncodedVideoPacketSource(webm ? "vp9" : "avc");
      output.addVideoTrack(source, { frameRate: options.fps, maximumPacketCount: total });
      await output.start();
      await encodeInShell(renderer, source, {
        codec: webm ? "vp9" : "avc",
        codecString: encoding.codecString,
        fps: options.fps,
        bitrate: encoding.bitrate,
        times: options.times,
        keyFrameSeconds: KEY_FRAME_SECONDS,
        onProgress: options.onProgress,
        signal: options.signal,
      });
    } else {
      const surface = encoderSurface(renderer.canvas);
      const source = new CanvasSource(surface.canvas as HTMLCanvasElement | OffscreenCanvas, {
        codec: webm ? "vp9" : "avc",
        bitrate: encoding.bitrate,
        fullCodecString: encoding.codecString,
        alpha: webm ? "keep" : "discard",
        keyFrameInterval: KEY_FRAME_SECONDS,
      });
      output.addVideoTrack(source, { frameRate: options.fps, maximumPacketCount: total });
      await output.start();
      for (let i = 0; i < total; i++) {
        if (options.signal?.aborted) throw abortError(EXPORT_CANCELLED);
        const t = options.times[i];
        await renderer.prepareAt(t);
        renderer.renderAt(t);
        surface.update();
        // Resolves as soon as the encoder's queue has room, so it stays full.
        await source.add(i / options.fps, 1 / options.fps);
        options.onProgress?.(progressAfter(i, total));
      }
    }
    await output.finalize();
    if (file) {
      if (file.written() === 0) throw new Error(NO_DATA);
      await file.finish();
      finished = true;
      return {
        blob: new Blob([], { type: mimeType }),
        filename,
        mimeType,
        path: destination!.path,
      };
    }
    finished = true;
    const bytes = (target as BufferTarget).buffer;
    if (!bytes || bytes.byteLength === 0) throw new Error(NO_DATA);
    return { blob: new Blob([bytes], { type: mimeType }), filename, mimeType };
  } finally {
    if (!finished) {
      await output?.cancel().catch(() => {});
      await file?.abort().catch(() => {});
    }
  }
}
