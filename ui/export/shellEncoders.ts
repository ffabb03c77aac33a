/**
 * Movie encoders in the desktop shell, used by the muxer in place of the webview's:
 * - VP9 with alpha (libvpx): the webview's encoder refuses to keep alpha on this platform;
 * - H.264 (libx264): the webview's encoder ignores the bitrate and writes another level
 *   than the codec string announces.
 * The movie writer switches one on for a movie; the muxer then hands it every frame, which
 * goes to the shell as straight RGBA and comes back as encoded packets.
 */
import { CustomVideoEncoder, EncodedPacket, registerEncoder, type VideoSample } from "mediabunny";
import { exportShell } from "./bridge";
import { createRgbaReader, type RgbaReader } from "./canvas";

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

let routed: ShellCodec | null = null;
const registered = new Set<ShellCodec>();

/** Routes one codec's encoding to the shell (null: none; one movie at a time). */
export function routeToShell(codec: ShellCodec | null) {
  if (codec && !registered.has(codec)) {
    registerEncoder(codec === "vp9" ? ShellVp9Encoder : ShellH264Encoder);
    registered.add(codec);
  }
  routed = codec;
}

/** The level × 10 that an "avc1.PPCCLL" codec string names. */
export function avcLevel(codecString: string): number {
  return parseInt(codecString.slice(-2), 16);
}

abstract class ShellEncoder extends CustomVideoEncoder {
  /** The shell's command prefix ("vp9" → "vp9_begin", …). */
  protected abstract readonly prefix: string;
  protected beginArgs(): Record<string, unknown> {
    return {};
  }

  private reader: RgbaReader | null = null;
  private times = new Map<number, { timestamp: number; duration: number }>();
  private next = 0;
  private described = false;
  private open = false;

  async init() {
    const { width, height, bitrate, framerate } = this.config;
    this.reader = createRgbaReader(width, height);
    await exportShell().invoke(`${this.prefix}_begin`, {
      width,
      height,
      fps: Math.max(1, Math.round(framerate ?? 60)),
      bitrate: Math.round(bitrate ?? 0),
      ...this.beginArgs(),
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
    this.deliver(await exportShell().invokeBinary<ArrayBuffer>(`${this.prefix}_frame`, body));
  }

  async flush() {
    const rest = await exportShell().invoke<ArrayBuffer>(`${this.prefix}_finish`);
    this.open = false;
    this.deliver(rest);
  }

  async close() {
    if (this.open) {
      this.open = false;
      await exportShell()
        .invoke(`${this.prefix}_abort`)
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

class ShellVp9Encoder extends ShellEncoder {
  protected readonly prefix = "vp9";
  static override supports(codec: string, config: VideoEncoderConfig): boolean {
    return routed === "vp9" && codec === "vp9" && config.alpha === "keep";
  }
}

class ShellH264Encoder extends ShellEncoder {
  protected readonly prefix = "h264";
  static override supports(codec: string): boolean {
    return routed === "avc" && codec === "avc";
  }
  protected override beginArgs() {
    return { level: avcLevel(this.config.codec) };
  }
}
