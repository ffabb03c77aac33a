// Shared by the export-frames-*.e2e.mjs specs: one example exported headlessly to every movie
// format and to a PNG sequence, and every decoded movie frame compared with the PNG of the
// same frame. A movie that is upside down, shifted or of another frame differs by far more
// than the codec's own loss.
import { mkdirSync } from "node:fs";
import path from "node:path";
import {
  decodeFrames,
  extension,
  frameDifference,
  result,
  resultLine,
  runHeadless,
  shortenedExample,
  startAcervo,
} from "./export-runs.mjs";

// 0.5 s at 8 fps: four frames of 320 × 180.
const DURATION = 0.5;
const FPS = 8;
const FRAMES = 4;
const WIDTH = 320;
const HEIGHT = 180;
// Codec loss on these pictures stays near 1.5; a frame upside down differs by 10 or more.
const LIMIT = 4;
const MOVIES = ["mp4", "webm-alpha", "prores"];

export function framesSpec(example) {
  let acervo = null;
  let project = "";
  const out = (home, format) => path.join(home, "saida", `quadros.${extension[format]}`);
  return {
    waitForExit: true,
    timeoutMs: 120_000,
    async prepare({ home }) {
      mkdirSync(path.join(home, "saida"), { recursive: true });
      project = shortenedExample(example, DURATION, home);
      acervo = await startAcervo();
    },
    env: () => ({ PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1" }),
    // The harness's own run writes the reference PNG sequence.
    args: ({ home }) => [
      project, "--export", out(home, "png-sequence"), "--format", "png-sequence",
      "--height", String(HEIGHT), "--fps", String(FPS),
    ],
    async check({ home, stdout, status, shellBin, display }) {
      const checks = [result("png sequence written", status === 0, `${status} ${resultLine(stdout)}`)];
      const runs = await Promise.all(
        MOVIES.map((format) =>
          runHeadless({
            shellBin, display, home: path.join(home, `home-${format}`), acervoBase: acervo.base,
            project, out: out(home, format), format, height: HEIGHT, fps: FPS, timeoutMs: 100_000,
          }),
        ),
      );
      await acervo.stop();
      if (status !== 0) return checks;
      const reference = decodeFrames(out(home, "png-sequence"), "png-sequence", WIDTH, HEIGHT);
      checks.push(result(`${FRAMES} reference frames`, reference.length === FRAMES, reference.length));
      // The picture must not look the same upside down, or the comparison could not see a flip.
      const mirrored = frameDifference(reference[1], reference[1], WIDTH, HEIGHT, { flipB: true });
      checks.push(result("reference is not symmetric", mirrored > 2 * LIMIT, mirrored.toFixed(2)));
      MOVIES.forEach((format, n) => {
        const run = runs[n];
        if (run.status !== 0) {
          checks.push(result(`${format} exported`, false, `${run.status} ${run.line} ${run.stderr.slice(-500)}`));
          return;
        }
        const frames = decodeFrames(out(home, format), format, WIDTH, HEIGHT);
        checks.push(result(`${format}: ${FRAMES} frames`, frames.length === FRAMES, frames.length));
        const alpha = format !== "mp4";
        const worst = Math.max(
          ...reference.map((png, i) =>
            frames[i] ? frameDifference(png, frames[i], WIDTH, HEIGHT, { alpha }) : Infinity,
          ),
        );
        checks.push(result(`${format} frames match the PNG sequence`, worst <= LIMIT, `difference ${worst.toFixed(2)}`));
      });
      return checks;
    },
  };
}
