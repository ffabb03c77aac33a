// The encoder's life through the real shell: a killed encoder turns into error
// answers (and the shell goes on), an abort leaves no process, and an encoder
// dies with a shell that is killed mid-export.
import { readdirSync, readFileSync } from "node:fs";

// Running encoders started for this test's HOME (zombies have no command line).
function encoders(home) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let argv;
    try {
      argv = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0");
    } catch {
      continue;
    }
    if (
      /clipforge-[^/]*$/.test(argv[0]) &&
      argv.some((a) => a.startsWith(home + "/"))
    ) {
      found.push({ pid: Number(entry), out: argv[4] });
    }
  }
  return found;
}

async function until(predicate, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (predicate()) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return predicate();
}

export default {
  page: "prores-encoder.html",
  waitForExit: true,
  actions: {
    encoders: ({ home }) => encoders(home).map((e) => e.out),
    killEncoder({ home }, out) {
      const target = encoders(home).find((e) => e.out === out);
      if (!target) throw new Error("no encoder writes " + out);
      process.kill(target.pid, "SIGKILL");
      return target.pid;
    },
    // Stands in for a crash: the shell gets no chance to clean up.
    killShell({ pid }) {
      setTimeout(() => process.kill(pid, "SIGKILL"), 100);
      return pid;
    },
  },
  async check({ home, status }) {
    const gone = await until(() => encoders(home).length === 0, 5000);
    return [
      {
        name: "the shell was killed",
        ok: status === "SIGKILL",
        detail: String(status),
      },
      {
        name: "no encoder outlives the shell",
        ok: gone,
        detail: JSON.stringify(encoders(home)),
      },
    ];
  },
};
