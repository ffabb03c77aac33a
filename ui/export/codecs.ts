/**
 * Bitrate and codec strings of the two movie codecs, derived from the output size and frame
 * rate: the lowest published level whose limits all hold — picture size, the rate at which
 * pictures must be decoded (macroblocks or luma samples per second) and bitrate. A level
 * chosen from the picture size alone is too low for every 60 fps movie, and players that
 * check it may refuse the file.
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

interface Level {
  /** Level × 10, as codec strings name it. */
  level: number;
  /** Pictures per second × picture size: macroblocks (H.264) or luma samples (VP9). */
  maxRate: number;
  /** Picture size in macroblocks (H.264) or luma samples (VP9). */
  maxPicture: number;
  /** Longest side in macroblocks (H.264) or samples (VP9). */
  maxSide: number;
  maxKbps: number;
}

/**
 * H.264 levels (ITU-T H.264 table A-1): MaxMBPS, MaxFS and MaxBR (kb/s, Main profile). A side
 * may be at most √(8 × MaxFS) macroblocks long. Level 1b is left out.
 */
const H264_LEVELS: readonly Level[] = (
  [
    [10, 1485, 99, 64],
    [11, 3000, 396, 192],
    [12, 6000, 396, 384],
    [13, 11880, 396, 768],
    [20, 11880, 396, 2000],
    [21, 19800, 792, 4000],
    [22, 20250, 1620, 4000],
    [30, 40500, 1620, 10000],
    [31, 108000, 3600, 14000],
    [32, 216000, 5120, 20000],
    [40, 245760, 8192, 20000],
    [41, 245760, 8192, 50000],
    [42, 522240, 8704, 50000],
    [50, 589824, 22080, 135000],
    [51, 983040, 36864, 240000],
    [52, 2073600, 36864, 240000],
    [60, 4177920, 139264, 240000],
    [61, 8355840, 139264, 480000],
    [62, 16711680, 139264, 800000],
  ] as const
).map(([level, maxRate, maxPicture, maxKbps]) => ({
  level,
  maxRate,
  maxPicture,
  maxSide: Math.floor(Math.sqrt(8 * maxPicture)),
  maxKbps,
}));
/** The High profile may use 1.25 × the Main profile's bitrate at every level. */
const HIGH_PROFILE_BITRATE_FACTOR = 1.25;

/**
 * VP9 levels (the WebM project's level definitions): maximum luma sample rate, picture size,
 * picture breadth and bitrate (kb/s).
 */
const VP9_LEVELS: readonly Level[] = (
  [
    [10, 829_440, 36_864, 512, 200],
    [11, 2_764_800, 73_728, 768, 800],
    [20, 4_608_000, 122_880, 960, 1800],
    [21, 9_216_000, 245_760, 1344, 3600],
    [30, 20_736_000, 552_960, 2048, 7200],
    [31, 36_864_000, 983_040, 2752, 12000],
    [40, 83_558_400, 2_228_224, 4160, 18000],
    [41, 160_432_128, 2_228_224, 4160, 30000],
    [50, 311_951_360, 8_912_896, 8384, 60000],
    [51, 588_251_136, 8_912_896, 8384, 120000],
    [52, 1_176_502_272, 8_912_896, 8384, 180000],
    [60, 1_176_502_272, 35_651_584, 16832, 180000],
    [61, 2_353_004_544, 35_651_584, 16832, 240000],
    [62, 4_706_009_088, 35_651_584, 16832, 480000],
  ] as const
).map(([level, maxRate, maxPicture, maxSide, maxKbps]) => ({
  level,
  maxRate,
  maxPicture,
  maxSide,
  maxKbps,
}));

/** The lowest level that holds the movie, or the highest when none does. */
function lowestLevel(
  levels: readonly Level[],
  picture: number,
  side: number,
  fps: number,
  bps: number,
): number {
  const found = levels.find(
    (l) =>
      picture <= l.maxPicture &&
      side <= l.maxSide &&
      picture * fps <= l.maxRate &&
      bps <= l.maxKbps * 1000,
  );
  return (found ?? levels[levels.length - 1]).level;
}

export function h264Level(width: number, height: number, fps: number, bitrate: number): number {
  const across = Math.ceil(width / 16);
  const down = Math.ceil(height / 16);
  return lowestLevel(
    H264_LEVELS,
    across * down,
    Math.max(across, down),
    fps,
    bitrate / HIGH_PROFILE_BITRATE_FACTOR,
  );
}

export function vp9Level(width: number, height: number, fps: number, bitrate: number): number {
  return lowestLevel(VP9_LEVELS, width * height, Math.max(width, height), fps, bitrate);
}

/** "avc1.6400" + level × 10 in two hexadecimal digits (High profile, no constraints). */
export function h264CodecString(level: number): string {
  return `avc1.6400${level.toString(16).padStart(2, "0")}`;
}

/** "vp09.00." + level × 10 in two decimal digits + ".08" (profile 0, 8 bits). */
export function vp9CodecString(level: number): string {
  return `vp09.00.${String(level).padStart(2, "0")}.08`;
}

export interface MovieEncoding {
  codec: MovieCodec;
  codecString: string;
  bitrate: number;
}

export function movieEncoding(
  codec: MovieCodec,
  width: number,
  height: number,
  fps: number,
): MovieEncoding {
  const bitrate = highQualityBitrate(codec, width, height);
  const codecString =
    codec === "h264"
      ? h264CodecString(h264Level(width, height, fps, bitrate))
      : vp9CodecString(vp9Level(width, height, fps, bitrate));
  return { codec, codecString, bitrate };
}
