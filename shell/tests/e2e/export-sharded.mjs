// Shared by the export-sharded-*.e2e.mjs specs: headless exports split over
// worker processes ("--workers"), or of one frame range ("--frames"), compared
// with a single-process export of the same project.
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdirSync, readdirSync } from "node:fs";
import path from "node:path";
import { exampleCopy, headlessEnv, resultLine } from "./export-runs.mjs";

// The example phone held to 1.5 s at 12 fps: 18 frames, 426 × 240.
export const DURATION = 1.5;
export const FPS = 12;
export const FRAMES = 18;
export const HEIGHT = 240;
export const WIDTH = 426;

/** The example cut to DURATION, its phone showing its factory wallpaper. */
export function project(home) {
  mkdirSync(path.join(home, "saida"), { recursive: true });
  return exampleCopy("telefone-girando", home, (p) => (p.duration = DURATION));
}

/** The machine may be busy with other runs: give each run's scene the wait it needs. */
export const READY_WAIT = { PRAVELIN_READY_TIMEOUT_MS: "240000" };

export const sizeArgs = ["--height", String(HEIGHT), "--fps", String(FPS)];

/**
 * One more run of the real shell on the harness's display with its own HOME; `onStderr` sees
 * standard error as it arrives. Resolves with the exit status, the result line and the output.
 */
export async function runShell({ shellBin, display, home, acervoBase, args, timeoutMs, onStderr }) {
  const child = spawn(shellBin, args, {
    env: { ...process.env, DISPLAY: display, ...headlessEnv(home, acervoBase), ...READY_WAIT },
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,
  });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (c) => (stdout += c));
  child.stderr.on("data", (c) => {
    stderr += c;
    onStderr?.(stderr, child);
  });
  const killGroup = () => {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {}
  };
  process.on("exit", killGroup);
  const timer = setTimeout(killGroup, timeoutMs);
  const [status, signal] = await once(child, "exit");
  clearTimeout(timer);
  process.off("exit", killGroup);
  return { status: status ?? signal, line: resultLine(stdout), stdout, stderr };
}

/** The worker pids a sharded run announced on standard error, by frame range. */
export function workerPids(stderr) {
  return Object.fromEntries(
    [...stderr.matchAll(/\[trabalhadores\] parte (\d+-\d+): pid (\d+)/g)].map((m) => [m[1], Number(m[2])]),
  );
}

/**
 * Presentation times of every frame as the file stores them (its packets' times, sorted). The
 * decoder's own guess is no use here: after a key frame with B-frames it reads N/A, in a
 * single-process MP4 as much as in a joined one.
 */
export function frameTimes(file) {
  return execFileSync("ffprobe", [
    "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "csv=p=0", file,
  ]).toString().split("\n").filter(Boolean).map(Number).sort((a, b) => a - b);
}

/** One MD5 per decoded RGBA frame, in presentation order. */
export function frameHashes(file) {
  return execFileSync("ffmpeg", ["-v", "error", "-i", file, "-pix_fmt", "rgba", "-f", "framemd5", "-"])
    .toString().split("\n").filter((l) => l && !l.startsWith("#")).map((l) => l.split(",").pop().trim());
}

/** Hidden part folders a sharded run left beside its destination. */
export function leftovers(dir) {
  return existsSync(dir) ? readdirSync(dir).filter((n) => n.includes(".partes-") || n.includes(".join-")) : [];
}

/** Whether anything of the process group `pgid` is still running. */
export function groupAlive(pgid) {
  try {
    process.kill(-pgid, 0);
    return true;
  } catch {
    return false;
  }
}
