// A headless export whose project cannot be used fails at once with the reason, instead
// of waiting out the scene's readiness time: a file that is not a project (the page's
// opening error), and a project file that does not exist (refused before any window).
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { result, resultLine } from "./export-runs.mjs";

// Well inside the 90 s readiness wait that a run used to sit through.
const PROMPT_MS = 45_000;

export default {
  waitForExit: true,
  timeoutMs: 60_000,
  prepare({ home }) {
    writeFileSync(path.join(home, "quebrado.pravelin"), "isto não é um projeto");
  },
  env: { PRAVELIN_DEV_URL: "", PRAVELIN_NON_UNIQUE: "1" },
  args: ({ home }) => [path.join(home, "quebrado.pravelin"), "--export", path.join(home, "x.mp4"), "--format", "mp4"],
  check({ home, stdout, status, elapsedMs, shellBin }) {
    const line = resultLine(stdout);
    const missing = path.join(home, "falta.pravelin");
    const started = Date.now();
    // No display at all: the refusal comes before the shell needs one.
    const run = spawnSync(shellBin, [missing, "--export", path.join(home, "y.mp4")], {
      env: { ...process.env, HOME: home, PRAVELIN_NON_UNIQUE: "1", DISPLAY: "" },
      encoding: "utf8",
      timeout: 20_000,
    });
    return [
      result("unreadable project: exit status 1", status === 1, `status ${status}`),
      result("unreadable project: opening error", line.startsWith("erro o projeto não abriu: "), line),
      result("unreadable project: at once", elapsedMs < PROMPT_MS, `${elapsedMs} ms`),
      result("missing project: exit status 1", run.status === 1, `status ${run.status} ${run.stderr}`),
      result(
        "missing project: reason",
        run.stdout === `erro o projeto não abriu: arquivo não encontrado: ${missing}\n`,
        run.stdout,
      ),
      result("missing project: at once", Date.now() - started < 5_000, `${Date.now() - started} ms`),
    ];
  },
};
