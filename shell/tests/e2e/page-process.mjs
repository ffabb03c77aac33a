// Finding and killing the page process (WebKit's web process) of a shell started for one test's
// HOME, and the encoders it left behind, through /proc.
import { readdirSync, readFileSync } from "node:fs";

function processes() {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const argv = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0");
      const environ = readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
      out.push({ pid: Number(entry), argv, environ });
    } catch {
      // gone meanwhile, or a zombie
    }
  }
  return out;
}

/** Live processes of this HOME whose program name matches `name` (a regular expression). */
export function processesOf(home, name) {
  return processes().filter(
    (p) => name.test(p.argv[0] ?? "") && p.environ.includes(`HOME=${home}`),
  );
}

/** The page processes of the shell running with this HOME. */
export const pageProcesses = (home) => processesOf(home, /WebKitWebProcess$/);

/** Encoders started for this HOME (their output is under it). */
export const encoders = (home) =>
  processes().filter(
    (p) => /clipforge-[^/]*$/.test(p.argv[0] ?? "") && p.argv.some((a) => a.startsWith(`${home}/`)),
  );

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]?.[0] !== "Z";
  } catch {
    return false;
  }
};

/**
 * Kills the page processes the way a crash does (SIGSEGV) and resolves with their pids, or
 * null when there is none. Every one: which is the main window's cannot be told from outside,
 * and the splash's, if still there, matters to nobody. The script engine's fault handler
 * takes the first SIGSEGV that no fault caused and carries on, so a second one follows.
 */
export async function crashPage(home) {
  const pages = pageProcesses(home).map((p) => p.pid);
  if (pages.length === 0) return null;
  for (const signal of ["SIGSEGV", "SIGSEGV", "SIGKILL"]) {
    for (const pid of pages.filter(alive)) process.kill(pid, signal);
    if (await until(() => !pages.some(alive), 1000)) break;
  }
  return pages.join(",");
}

/** Resolves once `test()` is true, polling every 100 ms; false after `ms`. */
export async function until(test, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (test()) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return test();
}
