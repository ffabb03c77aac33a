/**
 * VP9 with alpha encoded by the desktop shell (libvpx through libavcodec). The webview's
 * own encoder refuses to keep alpha on this platform, so when it does, the movie writer
 * switches this encoder on and the muxer hands it every frame as straight RGBA.
 */
import { CustomVideoEncoder, EncodedPacket, registerEncoder, type VideoSample } from "mediabunny";
import { exportShell } from "./bridge";
import { createRgbaReader, type RgbaReader } from "./canvas";

/** One packet as the shell frames it: sizes, frame index and key flag, then the bytes. */
const HEADER_BYTES = 17;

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
    if (at + HEADER_BYTES > bytes.length) throw new Error("pacote VP9 truncado");
    const size = view.getUint32(at, true);
    const alphaSize = view.getUint32(at + 4, true);
    const index = Number(view.getBigInt64(at + 8, true));
    const key = bytes[at + 16] === 1;
    const start = at + HEADER_BYTES;
    if (start + size + alphaSize > bytes.length) throw new Error("pacote VP9 truncado");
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

let active = false;

/** Routes VP9-with-alpha encoding to the shell while `on` (one movie at a time). */
export function routeVp9ToShell(on: boolean) {
  if (on && !registered) {
    registerEncoder(ShellVp9Encoder);
    registered = true;
  }
  active = on;
}
let registered = false;

class ShellVp9Encoder extends CustomVideoEncoder {
  static override supports(codec: string, config: VideoEncoderConfig): boolean {
    return active && codec === "vp9" && config.alpha === "keep";
  }

  private reader: RgbaReader | null = null;
  private times = new Map<number, { timestamp: number; duration: number }>();
  private next = 0;
  private described = false;
  private open = false;

  async init() {
    const { width, height, bitrate, framerate } = this.config;
    this.reader = createRgbaReader(width, height);
    await exportShell().invoke("vp9_begin", {
      width,
      height,
      fps: Math.max(1, Math.round(framerate ?? 60)),
      bitrate: Math.round(bitrate ?? 0),
    });
    this.open = true;
  }

  async encode(sample: VideoSample, options: VideoEncoderEncodeOptions) {
    const reader = this.reader!;
    const rgba = reader.read(sample.toCanvasImageSource());
    const body = new Uint8Array(rgba.length + 1);
    body.set(rgba);
    body[rgba.length] = options.keyFrame || this.next === 0 ? 1 : 0;
    this.times.set(this.next++, { timestamp: sample.timestamp, duration: sample.duration });
    this.deliver(await exportShell().invokeBinary<ArrayBuffer>("vp9_frame", body));
  }

  async flush() {
    const rest = await exportShell().invoke<ArrayBuffer>("vp9_finish");
    this.open = false;
    this.deliver(rest);
  }

  async close() {
    if (this.open) {
      this.open = false;
      await exportShell()
        .invoke("vp9_abort")
        .catch(() => {});
    }
  }

  private deliver(answer: ArrayBuffer | null) {
    if (!answer) return;
    for (const packet of parsePackets(answer)) {
      const time = this.times.get(packet.index);
      this.times.delete(packet.index);
      const fps = this.config.framerate ?? 60;
      const timestamp = time?.timestamp ?? packet.index / fps;
      const duration = time?.duration ?? 1 / fps;
      const encoded = new EncodedPacket(
        packet.data,
        packet.key ? "key" : "delta",
        timestamp,
        duration,
        -1,
        undefined,
        packet.alpha.length > 0 ? { alpha: packet.alpha } : undefined,
      );
      const meta: EncodedVideoChunkMetadata | undefined = this.described
        ? undefined
        : {
            decoderConfig: {
              codec: this.config.codec,
              codedWidth: this.config.width,
              codedHeight: this.config.height,
              colorSpace: {
                primaries: "bt709",
                transfer: "bt709",
                matrix: "bt709",
                fullRange: false,
              },
            },
          };
      this.described = true;
      this.onPacket(encoded, meta);
    }
  }
}
