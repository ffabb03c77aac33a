/**
 * Bitrate and codec strings of the two movie codecs the webview encodes, derived from the
 * output size: the lowest published level whose frame-size and bitrate limits both hold.
 */

export type MovieCodec = "h264" | "vp9";

const REFERENCE_PIXELS = 1920 * 1080;

/** "High" quality: 3 Mb/s at 1080p scaled by area^0.95, × codec factor × 2, up to 1000s. */
export function highQualityBitrate(codec: MovieCodec, width: number, height: number): number {
  const factor = codec === "h264" ? 1 : 0.6;
  const bps = 3_000_000 * Math.pow((width * height) / REFERENCE_PIXELS, 0.95) * factor * 2;
  // The small margin keeps float noise (1800000.0000000002) from adding a whole step.
  return Math.ceil(bps / 1000 - 1e-6) * 1000;
}

/** H.264 levels: maximum frame size in macroblocks and maximum bitrate in kb/s (Main). */
const H264_LEVELS: readonly [level: number, maxFrameMbs: number, maxKbps: number][] = [
  [10, 99, 64],
  [11, 396, 192],
  [12, 396, 384],
  [13, 396, 768],
  [20, 396, 2000],
  [21, 792, 4000],
  [22, 1620, 4000],
  [30, 1620, 10000],
  [31, 3600, 14000],
  [32, 5120, 20000],
  [40, 8192, 20000],
  [41, 8192, 50000],
  [42, 8704, 50000],
  [50, 22080, 135000],
  [51, 36864, 240000],
  [52, 36864, 240000],
  [60, 139264, 240000],
  [61, 139264, 480000],
  [62, 139264, 800000],
];
/** The High profile may use 1.25 × the Main profile's bitrate at every level. */
const HIGH_PROFILE_BITRATE_FACTOR = 1.25;

/** VP9 levels: maximum picture size in samples and maximum bitrate in kb/s. */
const VP9_LEVELS: readonly [level: number, maxSamples: number, maxKbps: number][] = [
  [10, 36864, 200],
  [11, 73728, 800],
  [20, 122880, 1800],
  [21, 245760, 3600],
  [30, 552960, 7200],
  [31, 983040, 12000],
  [40, 2228224, 18000],
  [41, 2228224, 30000],
  [50, 8912896, 60000],
  [51, 8912896, 120000],
  [52, 8912896, 180000],
  [60, 35651584, 180000],
  [61, 35651584, 240000],
  [62, 35651584, 480000],
];

export function h264Level(width: number, height: number, bitrate: number): number {
  const mbs = Math.ceil(width / 16) * Math.ceil(height / 16);
  const found = H264_LEVELS.find(
    ([, maxMbs, kbps]) => mbs <= maxMbs && bitrate <= kbps * 1000 * HIGH_PROFILE_BITRATE_FACTOR,
  );
  return (found ?? H264_LEVELS[H264_LEVELS.length - 1])[0];
}

export function vp9Level(width: number, height: number, bitrate: number): number {
  const samples = width * height;
  const found = VP9_LEVELS.find(([, max, kbps]) => samples <= max && bitrate <= kbps * 1000);
  return (found ?? VP9_LEVELS[VP9_LEVELS.length - 1])[0];
}

/** "avc1.6400" + level × 10 in two hexadecimal digits (High profile, no constraints). */
export function h264CodecString(width: number, height: number, bitrate: number): string {
  const level = h264Level(width, height, bitrate).toString(16).padStart(2, "0");
  return `avc1.6400${level}`;
}

/** "vp09.00." + level × 10 in two decimal digits + ".08" (profile 0, 8 bits). */
export function vp9CodecString(width: number, height: number, bitrate: number): string {
  return `vp09.00.${String(vp9Level(width, height, bitrate)).padStart(2, "0")}.08`;
}

export interface MovieEncoding {
  codec: MovieCodec;
  codecString: string;
  bitrate: number;
}

export function movieEncoding(codec: MovieCodec, width: number, height: number): MovieEncoding {
  const bitrate = highQualityBitrate(codec, width, height);
  const codecString =
    codec === "h264"
      ? h264CodecString(width, height, bitrate)
      : vp9CodecString(width, height, bitrate);
  return { codec, codecString, bitrate };
}
