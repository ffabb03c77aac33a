// Every example shows its devices whole: each is exported headlessly as a PNG sequence with
// its background made transparent and its shadows off, so only device pixels have alpha, and
// no frame (first to last) may have any along its edges. The harness's own run exports the
// first example; the others run beside it.
import { mkdirSync, readdirSync } from "node:fs";
import path from "node:path";
import { decodeFrames, exampleCopy, result, resultLine, root, runHeadless, startAcervo } from "./export-runs.mjs";

const EXAMPLES = readdirSync(path.join(root, "examples"))
  .filter((f) => f.endsWith(".pravelin"))
  .map((f) => f.replace(/\.pravelin$/, ""))
  .sort();
const FPS = 4;
const WIDTH = 320;
const HEIGHT = 180;
// Rows and columns along each edge that must stay empty, and the alpha that counts as drawn.
const BORDER = 2;
const DRAWN = 8;

let acervo = null;
const projects = {};
let others = null;
const out = (home, name) => path.join(home, "saida", `${name}.zip`);

/** Drawn pixels along the frame's edges, and drawn pixels in all. */
function coverage(rgba) {
  let edge = 0;
  let drawn = 0;
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      if (rgba[(y * WIDTH + x) * 4 + 3] <= DRAWN) continue;
      drawn++;
      if (x < BORDER || y < BORDER || x >= WIDTH - BORDER || y >= HEIGHT - BORDER) edge++;
    }
  }
  return { edge, drawn };
}

export default {
  waitForExit: true,
  timeoutMs: 330_000,
  async prepare({ home, shellBin, display }) {
    mkdirSync(path.join(home, "saida"), { recursive: true });
    for (const name of EXAMPLES) {
      projects[name] = exampleCopy(name, home, (project) => {
        project.background = { type: "transparent" };
        for (const device of project.devices) device.shadow = "none";
      });
    }
    acervo = await startAcervo();
    others = Promise.all(
      EXAMPLES.slice(1).map((name) =>
        runHeadless({
          shellBin, display, home: path.join(home, `home-${name}`), acervoBase: acervo.base,
          project: projects[name], out: out(home, name), format: "png-sequence",
          height: HEIGHT, fps: FPS, timeoutMs: 330_000,
        }),
      ),
    );
  },
  env: () => ({ PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1" }),
  args: ({ home }) => [
    projects[EXAMPLES[0]], "--export", out(home, EXAMPLES[0]), "--format", "png-sequence",
    "--height", String(HEIGHT), "--fps", String(FPS),
  ],
  async check({ home, stdout, status }) {
    const outcomes = [{ status, line: resultLine(stdout) }, ...(await others)];
    await acervo.stop();
    const checks = [result("examples found", EXAMPLES.length >= 3, EXAMPLES.join(", "))];
    EXAMPLES.forEach((name, n) => {
      const { status: code, line } = outcomes[n];
      checks.push(result(`${name} exported`, code === 0, `${code} ${line}`));
      if (code !== 0) return;
      const frames = decodeFrames(out(home, name), "png-sequence", WIDTH, HEIGHT).map(coverage);
      const cut = frames.flatMap((c, i) => (c.edge > 0 ? [`frame ${i}: ${c.edge} px on the edge`] : []));
      const empty = frames.flatMap((c, i) => (c.drawn === 0 ? [i] : []));
      checks.push(
        result(`${name}: devices in every frame`, frames.length > 0 && empty.length === 0, `empty frames ${empty}`),
        result(`${name}: devices whole in every frame`, cut.length === 0, cut.join("; ")),
      );
    });
    return checks;
  },
};
