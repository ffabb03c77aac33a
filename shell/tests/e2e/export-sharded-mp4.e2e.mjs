// An MP4 export split over two worker processes has the single-process export's frames and
// times (pictures within H.264's tolerance: each part starts with a key frame of its own), and
// a worker killed mid-run fails the whole run cleanly: one "erro" line naming the part, exit
// status 1, no destination, no part folder, nothing of the workers left running.
import { existsSync } from "node:fs";
import path from "node:path";
import { decodeFrames, frameDifference, result, resultLine, startAcervo } from "./export-runs.mjs";
import {
  FRAMES, READY_WAIT, HEIGHT, WIDTH, frameTimes, groupAlive, leftovers, project, runShell, sizeArgs, workerPids,
} from "./export-sharded.mjs";

// Mean absolute difference per channel (0–255) a re-encoded frame may have.
const TOLERANCE = 3;

let acervo = null;
let file = "";
let others = null;
let killed = [];
const out = (home, name) => path.join(home, "saida", name);

export default {
  waitForExit: true,
  timeoutMs: 390_000,
  async prepare({ home, shellBin, display }) {
    file = project(home);
    acervo = await startAcervo();
    const base = { shellBin, display, acervoBase: acervo.base, timeoutMs: 380_000 };
    let shot = false;
    others = Promise.all([
      runShell({
        ...base, home: path.join(home, "home-single"),
        args: [file, "--export", out(home, "um.mp4"), "--format", "mp4", ...sizeArgs],
      }),
      runShell({
        ...base, home: path.join(home, "home-killed"),
        args: [file, "--export", out(home, "morto.mp4"), "--format", "mp4", "--workers", "2", ...sizeArgs],
        // Once both workers run, the second is killed outright, as the OOM killer would.
        onStderr(stderr) {
          const pids = workerPids(stderr);
          if (shot || !pids["9-17"]) return;
          shot = true;
          killed = Object.values(pids);
          setTimeout(() => process.kill(pids["9-17"], "SIGKILL"), 3000);
        },
      }),
    ]);
  },
  env: () => ({ PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1", ...READY_WAIT }),
  args: ({ home }) => [file, "--export", out(home, "dois.mp4"), "--format", "mp4", "--workers", "2", ...sizeArgs],
  async check({ home, stdout, status }) {
    const [single, dead] = await others;
    await acervo.stop();
    const checks = [
      result("sharded run ok", status === 0 && resultLine(stdout) === `ok ${out(home, "dois.mp4")}`, `${status} ${resultLine(stdout)}`),
      result("single run ok", single.status === 0, `${single.status} ${single.line}`),
    ];
    if (checks.every((c) => c.ok)) {
      const whole = decodeFrames(out(home, "um.mp4"), "mp4", WIDTH, HEIGHT);
      const joined = decodeFrames(out(home, "dois.mp4"), "mp4", WIDTH, HEIGHT);
      checks.push(result(`${FRAMES} frames`, whole.length === FRAMES && joined.length === FRAMES, `${whole.length} ${joined.length}`));
      const worst = Math.max(...joined.map((f, i) => frameDifference(f, whole[i] ?? f, WIDTH, HEIGHT, { alpha: false })));
      checks.push(result(`pictures within ${TOLERANCE}`, worst < TOLERANCE, worst.toFixed(2)));
      const a = frameTimes(out(home, "dois.mp4"));
      const b = frameTimes(out(home, "um.mp4"));
      checks.push(result("identical times", JSON.stringify(a) === JSON.stringify(b), `${a.join(" ")} | ${b.join(" ")}`));
    }
    checks.push(
      result("killed worker fails the run", dead.status === 1, `${dead.status} ${dead.line}`),
      result(
        "its message names the part and the signal",
        dead.line === "erro a parte com os quadros 9-17 falhou: o processo terminou pelo sinal 9 (Killed)",
        dead.line,
      ),
      result("no destination", !existsSync(out(home, "morto.mp4")), "written"),
      result("no part folders left", leftovers(path.join(home, "saida")).length === 0, leftovers(path.join(home, "saida"))),
      result("no worker left running", killed.length === 2 && killed.every((pid) => !groupAlive(pid)), killed.join(" ")),
    );
    return checks;
  },
};
