// A ProRes export split over three worker processes is the single-process export, frame for
// frame and time for time; "--frames" alone renders just those frames; bad flag values are
// refused before any window, with nothing written.
import { existsSync } from "node:fs";
import path from "node:path";
import { result, resultLine, startAcervo } from "./export-runs.mjs";
import {
  FRAMES, READY_WAIT, FPS, frameHashes, frameTimes, leftovers, project, runShell, sizeArgs, workerPids,
} from "./export-sharded.mjs";

let acervo = null;
let file = "";
let others = null;
const out = (home, name) => path.join(home, "saida", name);

const BAD = [
  [["--frames", "5-2"], "erro --frames invertido, o primeiro quadro vem depois do último: 5-2"],
  [["--frames", "a-b"], "erro --frames precisa ser A-B, dois números inteiros (quadros contados a partir de 0): a-b"],
  [["--frames", "10-18"], `erro --frames 10-18 fora do filme, que tem ${FRAMES} quadros (0-${FRAMES - 1})`],
  [["--workers", "0"], "erro --workers precisa ser um número de 1 a 64: 0"],
  [["--workers", "100000"], "erro --workers precisa ser um número de 1 a 64: 100000"],
  [["--workers", "2", "--frames"], "erro --frames sem valor (A-B)"],
];

export default {
  waitForExit: true,
  timeoutMs: 390_000,
  async prepare({ home, shellBin, display }) {
    file = project(home);
    acervo = await startAcervo();
    const run = (name, args) =>
      runShell({
        shellBin, display, home: path.join(home, `home-${name}`), acervoBase: acervo.base,
        args: [file, ...args, ...sizeArgs], timeoutMs: 380_000,
      });
    others = Promise.all([
      run("single", ["--export", out(home, "um.mov")]),
      run("range", ["--export", out(home, "faixa.mov"), "--frames", "6-11"]),
    ]);
  },
  env: () => ({ PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1", ...READY_WAIT }),
  args: ({ home }) => [file, "--export", out(home, "tres.mov"), "--workers", "3", ...sizeArgs],
  async check({ home, stdout, stderr, status, shellBin, display }) {
    const [single, range] = await others;
    const checks = [
      result("sharded run ok", status === 0 && resultLine(stdout) === `ok ${out(home, "tres.mov")}`, `${status} ${resultLine(stdout)}`),
      result("single run ok", single.status === 0, `${single.status} ${single.line}`),
      result("range run ok", range.status === 0, `${range.status} ${range.line}`),
      result("three workers", Object.keys(workerPids(stderr)).join(" ") === "0-5 6-11 12-17", JSON.stringify(workerPids(stderr))),
    ];
    if (checks.every((c) => c.ok)) {
      const whole = frameHashes(out(home, "um.mov"));
      const joined = frameHashes(out(home, "tres.mov"));
      checks.push(
        result(`${FRAMES} frames`, whole.length === FRAMES && joined.length === FRAMES, `${whole.length} ${joined.length}`),
        result("identical decoded frames", JSON.stringify(joined) === JSON.stringify(whole), "frames differ"),
        result(
          "identical times",
          JSON.stringify(frameTimes(out(home, "tres.mov"))) === JSON.stringify(frameTimes(out(home, "um.mov"))),
          frameTimes(out(home, "tres.mov")).join(" "),
        ),
        // A range is a clip of its own, starting at 0, with the whole movie's frames 6…11.
        result("range frames", JSON.stringify(frameHashes(out(home, "faixa.mov"))) === JSON.stringify(whole.slice(6, 12)), "range differs"),
        result(
          "range times",
          frameTimes(out(home, "faixa.mov")).every((t, i) => Math.abs(t - i / FPS) < 1e-3),
          frameTimes(out(home, "faixa.mov")).join(" "),
        ),
      );
    }
    checks.push(result("no part folders left", leftovers(path.join(home, "saida")).length === 0, leftovers(path.join(home, "saida"))));
    for (const [flags, expected] of BAD) {
      const dest = out(home, "recusado.mov");
      const run = await runShell({
        shellBin, display, home: path.join(home, "home-bad"), acervoBase: acervo.base,
        args: [file, "--export", dest, ...sizeArgs, ...flags], timeoutMs: 30_000,
      });
      checks.push(
        result(`${flags.join(" ")} refused`, run.status === 1 && run.line === expected, `${run.status} ${run.line}`),
        result(`${flags.join(" ")} writes nothing`, !existsSync(dest), dest),
      );
    }
    await acervo.stop();
    return checks;
  },
};
