// H.264 keeps to its bitrate table, and both movie codecs declare the level their size and
// frame rate need: the example phone exported headlessly (the harness's own run, H.264 at
// 360 p and 24 fps, two more beside it at 720 p and 60 fps, H.264 and VP9), checked with
// ffprobe.
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { probe, result, resultLine, runHeadless, shortenedExample, startAcervo } from "./export-runs.mjs";

const DURATION = 1;
// The table's bitrate and the level (× 10) each run must declare. 640 × 360 at 24 fps is
// 22,080 macroblocks a second, over level 2.2's 20,250; 720p60 is 216,000 (level 3.2) and
// 55.3 million luma samples a second (VP9 4.0).
const RUNS = [
  { format: "mp4", width: 640, height: 360, fps: 24, bitrate: 745_000, level: 30 },
  { format: "mp4", width: 1280, height: 720, fps: 60, bitrate: 2_778_000, level: 32 },
  { format: "webm-alpha", width: 1280, height: 720, fps: 60, level: 40 },
];
// Simple pictures may come out well below the table; no movie may go far above it.
const ALLOWANCE = 1.2;

/**
 * The level a WebM's VP9 track declares: ffprobe does not read it, so it is taken from the
 * track's CodecPrivate element (0x63A2), a list of (id, length, value) features where id 2
 * is the level.
 */
function webmVp9Level(file) {
  const bytes = readFileSync(file);
  const at = bytes.indexOf(Buffer.from([0x63, 0xa2]));
  if (at < 0) return "no CodecPrivate";
  // The element's size: a one-byte EBML number is enough for a few features.
  const size = bytes[at + 2] & 0x7f;
  const features = bytes.subarray(at + 3, at + 3 + size);
  for (let i = 0; i + 2 < features.length; i += 2 + features[i + 1]) {
    if (features[i] === 2) return features[i + 2];
  }
  return "no level";
}

let acervo = null;
let project = "";
let others = null;
const out = (home, run) =>
  path.join(home, "saida", `level-${run.height}p${run.fps}.${run.format === "mp4" ? "mp4" : "webm"}`);

export default {
  waitForExit: true,
  timeoutMs: 330_000,
  async prepare({ home, shellBin, display }) {
    mkdirSync(path.join(home, "saida"), { recursive: true });
    project = shortenedExample("telefone-girando", DURATION, home);
    acervo = await startAcervo();
    others = Promise.all(
      RUNS.slice(1).map((run, n) =>
        runHeadless({
          shellBin, display, home: path.join(home, `home-${n}`), acervoBase: acervo.base,
          project, out: out(home, run), format: run.format, height: run.height, fps: run.fps,
          timeoutMs: 330_000,
        }),
      ),
    );
  },
  env: () => ({ PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1" }),
  args: ({ home }) => [
    project, "--export", out(home, RUNS[0]), "--format", RUNS[0].format,
    "--height", String(RUNS[0].height), "--fps", String(RUNS[0].fps),
  ],
  async check({ home, stdout, status }) {
    const outcomes = [{ status, line: resultLine(stdout) }, ...(await others)];
    await acervo.stop();
    const checks = [];
    RUNS.forEach((run, n) => {
      const { status: code, line } = outcomes[n];
      const label = `${run.format} ${run.width}x${run.height}@${run.fps}`;
      checks.push(result(`${label} exported`, code === 0, `${code} ${line}`));
      if (code !== 0) return;
      const stream = probe(out(home, run), "stream=codec_name,profile,level,width,height,bit_rate,nb_read_frames");
      if (run.format === "webm-alpha") stream.level = webmVp9Level(out(home, run));
      checks.push(
        result(`${label} size`, stream.width === run.width && stream.height === run.height, `${stream.width}x${stream.height}`),
        result(`${label} frames`, stream.nb_read_frames === String(DURATION * run.fps), stream.nb_read_frames),
        result(`${label} level ${run.level / 10}`, stream.level === run.level, `level ${stream.level}`),
      );
      if (run.format === "mp4") {
        checks.push(
          result(`${label} High profile`, stream.profile === "High", stream.profile),
          result(
            `${label} bitrate at most ${ALLOWANCE} × ${run.bitrate}`,
            Number(stream.bit_rate) <= ALLOWANCE * run.bitrate,
            `${stream.bit_rate} b/s (${(Number(stream.bit_rate) / run.bitrate).toFixed(2)} × the table)`,
          ),
        );
      }
      console.log(`${label}: ${stream.bit_rate} b/s, level ${stream.level}`);
    });
    return checks;
  },
};
