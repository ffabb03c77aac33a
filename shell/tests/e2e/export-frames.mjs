// Shared by the export-frames-*.e2e.mjs specs: one example exported headlessly to every movie
// format and to a PNG sequence, and every decoded movie frame compared with the PNG of the
// same frame. A movie that is upside down, shifted or of another frame differs by far more
// than the codec's own loss.
import { mkdirSync } from "node:fs";
import path from "node:path";
import {
  decodeFrames,
  exampleCopy,
  extension,
  frameDifference,
  result,
  resultLine,
  runHeadless,
  startAcervo,
} from "./export-runs.mjs";

// Two frames a second of the whole example (four or five frames), at 320 × 180.
const FPS = 2;
const WIDTH = 320;
const HEIGHT = 180;
// Codec loss on these pictures stays near 1.5; a frame upside down differs by 10 or more.
const LIMIT = 4;
const MOVIES = ["mp4", "webm-alpha", "prores"];

/**
 * `change` edits the test's copy of the example, for one whose picture would look much the
 * same upside down.
 */
export function framesSpec(example, change = () => {}) {
  let acervo = null;
  let project = "";
  let movies = null;
  const out = (home, format) => path.join(home, "saida", `quadros.${extension[format]}`);
  return {
    waitForExit: true,
    // Software rendering is slow on a small or busy machine.
    timeoutMs: 330_000,
    // The movies are exported beside the harness's own run.
    async prepare({ home, shellBin, display }) {
      mkdirSync(path.join(home, "saida"), { recursive: true });
      project = exampleCopy(example, home, change);
      acervo = await startAcervo();
      movies = Promise.all(
        MOVIES.map((format) =>
          runHeadless({
            shellBin, display, home: path.join(home, `home-${format}`), acervoBase: acervo.base,
            project, out: out(home, format), format, height: HEIGHT, fps: FPS, timeoutMs: 330_000,
          }),
        ),
      );
    },
    env: () => ({ PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1" }),
    // The harness's own run writes the reference PNG sequence.
    args: ({ home }) => [
      project, "--export", out(home, "png-sequence"), "--format", "png-sequence",
      "--height", String(HEIGHT), "--fps", String(FPS),
    ],
    async check({ home, stdout, status }) {
      const checks = [result("png sequence written", status === 0, `${status} ${resultLine(stdout)}`)];
      const runs = await movies;
      await acervo.stop();
      if (status !== 0) return checks;
      const reference = decodeFrames(out(home, "png-sequence"), "png-sequence", WIDTH, HEIGHT);
      checks.push(result("reference frames", reference.length >= 4, reference.length));
      // The pictures must not look the same upside down, or the comparison could not see a flip.
      const mirrored = Math.max(
        ...reference.map((png) => frameDifference(png, png, WIDTH, HEIGHT, { flipB: true })),
      );
      checks.push(result("reference is not symmetric", mirrored > 2 * LIMIT, mirrored.toFixed(2)));
      console.log(`${example}: upside down the reference differs by ${mirrored.toFixed(2)}`);
      MOVIES.forEach((format, n) => {
        const run = runs[n];
        if (run.status !== 0) {
          checks.push(result(`${format} exported`, false, `${run.status} ${run.line} ${run.stderr.slice(-500)}`));
          return;
        }
        const frames = decodeFrames(out(home, format), format, WIDTH, HEIGHT);
        checks.push(result(`${format}: ${reference.length} frames`, frames.length === reference.length, frames.length));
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
