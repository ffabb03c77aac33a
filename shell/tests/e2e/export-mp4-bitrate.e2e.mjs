// H.264 keeps to its bitrate table and writes the level its codec string names: the example
// phone exported headlessly to MP4 at two sizes (the harness's own run at 360 p, one more at
// 720 p beside it), checked with ffprobe.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { probe, result, resultLine, runHeadless, shortenedExample, startAcervo } from "./export-runs.mjs";

// 2 s at 24 fps.
const DURATION = 2;
const FPS = 24;
// The table's bitrate and the codec string's level (avc1.6400LL) for each size.
const SIZES = [
  { width: 640, height: 360, bitrate: 745_000, level: 22 },
  { width: 1280, height: 720, bitrate: 2_778_000, level: 31 },
];
// Simple pictures may come out well below the table; no movie may go far above it.
const ALLOWANCE = 1.2;

let acervo = null;
let project = "";
let second = null;
const out = (home, height) => path.join(home, "saida", `bitrate-${height}.mp4`);

export default {
  waitForExit: true,
  timeoutMs: 330_000,
  async prepare({ home, shellBin, display }) {
    mkdirSync(path.join(home, "saida"), { recursive: true });
    project = shortenedExample("telefone-girando", DURATION, home);
    acervo = await startAcervo();
    const { height } = SIZES[1];
    second = runHeadless({
      shellBin, display, home: path.join(home, "home-720"), acervoBase: acervo.base,
      project, out: out(home, height), format: "mp4", height, fps: FPS, timeoutMs: 330_000,
    });
  },
  env: () => ({ PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1" }),
  args: ({ home }) => [
    project, "--export", out(home, SIZES[0].height), "--format", "mp4",
    "--height", String(SIZES[0].height), "--fps", String(FPS),
  ],
  async check({ home, stdout, status }) {
    const other = await second;
    await acervo.stop();
    const outcomes = [{ status, line: resultLine(stdout) }, other];
    const checks = [];
    SIZES.forEach((size, n) => {
      const { status: code, line } = outcomes[n];
      const label = `${size.width}x${size.height}`;
      checks.push(result(`${label} exported`, code === 0, `${code} ${line}`));
      if (code !== 0) return;
      const stream = probe(out(home, size.height), "stream=codec_name,profile,level,width,height,bit_rate,nb_read_frames");
      checks.push(
        result(`${label} size`, stream.width === size.width && stream.height === size.height, `${stream.width}x${stream.height}`),
        result(`${label} frames`, stream.nb_read_frames === String(DURATION * FPS), stream.nb_read_frames),
        result(`${label} High profile`, stream.profile === "High", stream.profile),
        result(`${label} level ${size.level / 10}`, stream.level === size.level, `level ${stream.level}`),
        result(
          `${label} bitrate at most ${ALLOWANCE} × ${size.bitrate}`,
          Number(stream.bit_rate) <= ALLOWANCE * size.bitrate,
          `${stream.bit_rate} b/s (${(Number(stream.bit_rate) / size.bitrate).toFixed(2)} × the table)`,
        ),
      );
      console.log(`${label}: ${stream.bit_rate} b/s against ${size.bitrate}, level ${stream.level}`);
    });
    return checks;
  },
};
