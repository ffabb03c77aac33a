/**
 * Movie encoders in the desktop shell, used in place of the webview's:
 * - VP9 with alpha (libvpx): the webview's encoder refuses to keep alpha on this platform;
 * - H.264 (libx264): the webview's encoder ignores the bitrate and writes another level
 *   than the codec string announces.
 * Every frame goes to the shell as straight RGBA and comes back as encoded packets, which
 * go to the muxer as they are. Frame N + 1 renders while frame N is on its way: a bounded
 * queue sits between the renderer and the encoder. The frames go straight into the
 * encoder's input when the shell's frame path is there (the packets are collected as they
 * come out), else one by one through the "<codec>_frame" command.
 */
import { EncodedPacket, type EncodedVideoPacketSource } from "mediabunny";
import { exportShell, type ExportShell } from "./bridge";
import { createRgbaReader } from "../render/canvasPixels";
import { abortError, EXPORT_CANCELLED } from "./errors";
import { renderIntoQueue } from "./frameLoop";
import { FrameQueue, FRAMES_IN_FLIGHT } from "./frameQueue";
import { DirectWriteError, type DirectFrames } from "./framePath";
import { addStageTime, resetStageTimes, waitStage } from "../render/stageTimes";
import { progressAfter, type ExportProgress, type FrameRenderer } from "./types";

/** One packet as the shell frames it: sizes, frame index and key flag, then the bytes. */
const HEADER_BYTES = 17;
const TRUNCATED = "pacote do codificador truncado";

export interface ShellPacket {
  data: Uint8Array;
  alpha: Uint8Array;
  index: number;
  key: boolean;
}

export function parsePackets(buffer: ArrayBuffer | Uint8Array): ShellPacket[] {
  const bytes = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const packets: ShellPacket[] = [];
  let at = 0;
  while (at < bytes.length) {
    if (at + HEADER_BYTES > bytes.length) throw new Error(TRUNCATED);
    const size = view.getUint32(at, true);
    const alphaSize = view.getUint32(at + 4, true);
    const index = Number(view.getBigInt64(at + 8, true));
    const key = bytes[at + 16] === 1;
    const start = at + HEADER_BYTES;
    if (start + size + alphaSize > bytes.length) throw new Error(TRUNCATED);
    packets.push({
      data: bytes.slice(start, start + size),
      alpha: bytes.slice(start + size, start + size + alphaSize),
      index,
      key,
    });
    at = start + size + alphaSize;
  }
  return packets;
}

export type ShellCodec = "vp9" | "avc";

/** The level × 10 that an "avc1.PPCCLL" codec string names. */
export function avcLevel(codecString: string): number {
  return parseInt(codecString.slice(-2), 16);
}

/** The header of frame `index` on the direct path: "QDRO", index (u32 LE), key flag, 3 zero bytes. */
export function frameHeader(index: number, key: boolean): Uint8Array {
  const header = new Uint8Array(12);
  header.set([0x51, 0x44, 0x52, 0x4f]);
  new DataView(header.buffer).setUint32(4, index, true);
  header[8] = key ? 1 : 0;
  return header;
}

/** Whether frame `index` is a key frame: the first, then one every `seconds`. */
export function isKeyFrame(index: number, fps: number, seconds: number): boolean {
  return index % Math.max(1, Math.round(fps * seconds)) === 0;
}

/** A renderer that can read its own frame back (when it cannot, the canvas is read). */
type PixelRenderer = FrameRenderer & { readPixels?(): Promise<Uint8Array> };

export interface ShellMovieOptions {
  codec: ShellCodec;
  /** The full codec string ("avc1.640028", "vp09.00.40.08"). */
  codecString: string;
  fps: number;
  bitrate: number;
  times: number[];
  keyFrameSeconds: number;
  onProgress?: (progress: ExportProgress) => void;
  signal?: AbortSignal;
  /** Frames through the "<codec>_frame" command even when the direct path is there. */
  commandPathOnly?: boolean;
}

/** Which way the frames of the last shell-encoded movie went ("direct" or "ipc"). */
export let lastShellFramePath: "direct" | "ipc" = "ipc";

/**
 * Renders every frame, encodes it in the shell and adds the packets to `source`, each with
 * the timestamp of its frame index. On failure or cancellation the shell's session is
 * dropped; the caller cancels the muxer.
 */
export async function encodeInShell(
  renderer: PixelRenderer,
  source: EncodedVideoPacketSource,
  options: ShellMovieOptions,
  shell: ExportShell = exportShell(),
): Promise<void> {
  const { width, height } = renderer;
  const { fps } = options;
  const prefix = options.codec === "vp9" ? "vp9" : "h264";
  const total = options.times.length;
  let reader: ReturnType<typeof createRgbaReader> | null = null;
  const readFrame = (): Promise<Uint8Array> => {
    if (renderer.readPixels) return renderer.readPixels();
    reader ??= createRgbaReader(width, height);
    return Promise.resolve(reader.read(renderer.canvas));
  };
  // Only the renderer's own reads are handed back to it.
  const ownReads = typeof renderer.readPixels === "function";
  const release = (frame: Uint8Array) => {
    if (ownReads) renderer.release?.(frame);
  };

  let described = false;
  const deliver = async (answer: ArrayBuffer | Uint8Array | null) => {
    if (!answer) return;
    for (const packet of parsePackets(answer)) {
      const encoded = new EncodedPacket(
        packet.data,
        packet.key ? "key" : "delta",
        packet.index / fps,
        1 / fps,
        -1,
        undefined,
        packet.alpha.length > 0 ? { alpha: packet.alpha } : undefined,
      );
      await source.add(
        encoded,
        described ? undefined : decoderMeta(options.codecString, width, height),
      );
      described = true;
    }
  };

  resetStageTimes();
  await shell.invoke(`${prefix}_begin`, {
    width,
    height,
    fps: Math.max(1, Math.round(fps)),
    bitrate: Math.round(options.bitrate),
    ...(prefix === "h264" ? { level: avcLevel(options.codecString) } : {}),
  });
  let direct: DirectFrames | null = null;
  try {
    direct = options.commandPathOnly ? null : ((await shell.openDirectFrames?.(prefix)) ?? null);
    lastShellFramePath = direct ? "direct" : "ipc";
    const send = direct;
    const queue = new FrameQueue<Promise<Uint8Array>>(FRAMES_IN_FLIGHT, async (pixels, i) => {
      const frame = await waitStage("readWait", pixels);
      // Frames still queued when the run is cancelled are dropped, not encoded.
      if (options.signal?.aborted) throw abortError(EXPORT_CANCELLED);
      const start = performance.now();
      const key = isKeyFrame(i, fps, options.keyFrameSeconds);
      if (send) {
        await writeDirect(shell, prefix, send, frameHeader(i, key), frame);
        release(frame);
        await deliver(await shell.invoke<ArrayBuffer>(`${prefix}_packets`));
      } else {
        const body = new Uint8Array(frame.length + 1);
        body.set(frame);
        release(frame);
        body[frame.length] = key ? 1 : 0;
        await deliver(await shell.invokeBinary<ArrayBuffer>(`${prefix}_frame`, body));
      }
      addStageTime("handover", performance.now() - start);
      options.onProgress?.(progressAfter(i, total));
    });
    // A read's buffer is reused only once its frame is written, so a queued frame is never
    // overwritten. Nothing may reach the encoder after the abort below.
    await renderIntoQueue(renderer, options.times, queue, readFrame, options.signal);
    if (send) await send.close();
    await deliver(
      await shell.invoke<ArrayBuffer>(`${prefix}_finish`, send ? { frames: total } : {}),
    );
  } catch (error) {
    // The abort's own failure must not hide the first one.
    if (direct) await direct.close().catch(() => {});
    await shell.invoke(`${prefix}_abort`).catch(() => {});
    throw error;
  }
}

/** A refused direct write becomes the encoder's own message, as the command path gives it. */
async function writeDirect(
  shell: ExportShell,
  prefix: string,
  direct: DirectFrames,
  header: Uint8Array,
  frame: Uint8Array,
) {
  try {
    await direct.writeFrame(header, frame);
  } catch (error) {
    if (!(error instanceof DirectWriteError)) throw error;
    // The shell stopped reading because the encoder failed: its packets call says why.
    await shell.invoke(`${prefix}_packets`);
    throw error;
  }
}

function decoderMeta(codec: string, width: number, height: number): EncodedVideoChunkMetadata {
  return {
    decoderConfig: {
      codec,
      codedWidth: width,
      codedHeight: height,
      colorSpace: { primaries: "bt709", transfer: "bt709", matrix: "bt709", fullRange: false },
    },
  };
}
