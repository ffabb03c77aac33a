import type { EncodedPacket, EncodedVideoPacketSource } from "mediabunny";
import { describe, expect, it } from "vitest";
import type { ExportShell } from "./bridge";
import { EXPORT_CANCELLED } from "./errors";
import { DirectWriteError, type DirectFrames } from "./framePath";
import { encodeInShell, type ShellMovieOptions } from "./shellEncoders";
import type { FrameRenderer } from "./types";

const W = 4;
const H = 2;
const FPS = 2;

/** Packets framed as the shell answers them: one per frame index, colour byte = index. */
function answer(indices: number[]): ArrayBuffer {
  const out = new Uint8Array(indices.length * 18);
  const view = new DataView(out.buffer);
  indices.forEach((index, n) => {
    const at = n * 18;
    view.setUint32(at, 1, true);
    view.setBigInt64(at + 8, BigInt(index), true);
    out[at + 16] = index % 2 === 0 ? 1 : 0;
    out[at + 17] = index;
  });
  return out.buffer;
}

/**
 * The shell's side as the page sees it: records every call, encodes a frame into one packet
 * that comes out one frame late (as an encoder with look-ahead does), and fails on demand.
 */
function standIn({ direct, refuseAt = -1 }: { direct: boolean; refuseAt?: number }) {
  const calls: string[] = [];
  const written: Array<{ index: number; key: boolean; first: number }> = [];
  let ready: number[] = [];
  let encoderFailed = false;
  const encoded = (index: number) => {
    if (index > 0) ready.push(index - 1);
  };
  const take = () => {
    const out = answer(ready);
    ready = [];
    return out;
  };
  const frames: DirectFrames = {
    write: () => Promise.reject(new Error("unused")),
    writeFrame: async (header, frame) => {
      const index = new DataView(header.buffer).getUint32(4, true);
      if (index === refuseAt) {
        encoderFailed = true;
        throw new DirectWriteError("Broken pipe");
      }
      written.push({ index, key: header[8] === 1, first: frame[0] });
      encoded(index);
    },
    close: async () => {
      calls.push("close");
    },
  };
  const shell: ExportShell = {
    available: () => true,
    invoke: async <T>(command: string, args?: Record<string, unknown>) => {
      calls.push(args && Object.keys(args).length ? `${command} ${JSON.stringify(args)}` : command);
      if (command === "h264_packets" && encoderFailed) throw "falha ao codificar o quadro";
      if (command === "h264_finish") {
        const rest = written.length ? [...ready, written.length - 1] : [];
        ready = rest;
        return take() as T;
      }
      return (command === "h264_packets" ? take() : null) as T;
    },
    invokeBinary: async <T>(command: string, body: Uint8Array) => {
      const index = written.length;
      written.push({ index, key: body[body.length - 1] === 1, first: body[0] });
      calls.push(command);
      encoded(index);
      return take() as T;
    },
    saveDialog: async () => null,
    writeBinaryFile: async () => {},
    openDirectFrames: async () => (direct ? frames : null),
  };
  return { shell, calls, written };
}

function renderer(onRender: (i: number) => void = () => {}) {
  let current = -1;
  const r: FrameRenderer & { readPixels(): Promise<Uint8Array> } = {
    canvas: {} as OffscreenCanvas,
    width: W,
    height: H,
    prepareAt: async () => {},
    renderAt: (t) => {
      current = Math.round(t * FPS);
      onRender(current);
    },
    readPixels: async () => new Uint8Array(W * H * 4).fill(current),
    dispose: () => {},
  };
  return r;
}

function sink() {
  const added: Array<{ timestamp: number; type: string; data: number; described: boolean }> = [];
  const source = {
    add: async (packet: EncodedPacket, meta?: EncodedVideoChunkMetadata) => {
      added.push({
        timestamp: packet.timestamp,
        type: packet.type,
        data: packet.data[0],
        described: !!meta?.decoderConfig,
      });
    },
  } as unknown as EncodedVideoPacketSource;
  return { source, added };
}

const options = (frames: number, extra: Partial<ShellMovieOptions> = {}): ShellMovieOptions => ({
  codec: "avc",
  codecString: "avc1.64001f",
  fps: FPS,
  bitrate: 1_000_000,
  times: Array.from({ length: frames }, (_, i) => i / FPS),
  keyFrameSeconds: 1,
  ...extra,
});

describe("movies encoded in the shell", () => {
  it.each([true, false])(
    "sends every frame in order with its key flag (direct path: %s)",
    async (direct) => {
      const s = standIn({ direct });
      const { source, added } = sink();
      await encodeInShell(renderer(), source, options(5), s.shell);
      expect(s.written).toEqual(
        [0, 1, 2, 3, 4].map((i) => ({ index: i, key: i % 2 === 0, first: i })),
      );
      expect(added.map((p) => [p.timestamp, p.data])).toEqual(
        [0, 1, 2, 3, 4].map((i) => [i / FPS, i]),
      );
      expect(added.map((p) => p.described)).toEqual([true, false, false, false, false]);
      expect(s.calls[0]).toBe(
        `h264_begin ${JSON.stringify({ width: W, height: H, fps: FPS, bitrate: 1_000_000, level: 31 })}`,
      );
      expect(s.calls.at(-1)).toBe(direct ? 'h264_finish {"frames":5}' : "h264_finish");
    },
  );

  it("stops within a frame of a cancel, drops the queued frames and ends the session", async () => {
    const s = standIn({ direct: true });
    const controller = new AbortController();
    const r = renderer((i) => i === 3 && controller.abort());
    const run = encodeInShell(
      r,
      sink().source,
      options(20, { signal: controller.signal }),
      s.shell,
    );
    await expect(run).rejects.toThrow(EXPORT_CANCELLED);
    expect(s.written.length).toBeLessThanOrEqual(3);
    expect(s.calls.slice(-2)).toEqual(["close", "h264_abort"]);
    expect(s.calls.some((c) => c.startsWith("h264_finish"))).toBe(false);
  });

  it("turns a refused direct write into the encoder's own message", async () => {
    const s = standIn({ direct: true, refuseAt: 2 });
    await expect(encodeInShell(renderer(), sink().source, options(6), s.shell)).rejects.toBe(
      "falha ao codificar o quadro",
    );
    expect(s.calls.at(-1)).toBe("h264_abort");
  });
});
