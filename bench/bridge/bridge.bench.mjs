// 300 frames of 1920 × 1080 × 4 bytes through "prores_frame" into a sink
// standing in for the encoder. Run by run.sh through the e2e harness.
import { chmodSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const triple = process.env.PRAVELIN_TRIPLE ?? "x86_64-unknown-linux-gnu";

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? 0);
  return { rssKb: kb("VmRSS"), peakKb: kb("VmHWM") };
}

let measured;

// CPU time (ms) of the shell and of its web processes: unlike wall time it
// does not depend on what else the machine is doing.
function cpu(pid) {
  const ticks = (id) => {
    const fields = readFileSync(`/proc/${id}/stat`, "utf8").split(") ")[1].split(" ");
    return { ppid: Number(fields[1]), ms: ((Number(fields[11]) + Number(fields[12])) * 1000) / 100 };
  };
  let web = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const comm = readFileSync(`/proc/${entry}/comm`, "utf8").trim();
      const t = ticks(entry);
      if (t.ppid === pid && comm.startsWith("WebKit")) web += t.ms;
    } catch {
      // gone meanwhile
    }
  }
  return { shellMs: ticks(pid).ms, webMs: web };
}

export default {
  page: "bench.html",
  pagesDir: here,
  timeoutMs: 180_000,
  env: ({ home }) => ({ PRAVELIN_BINARIES_DIR: home + "/sink" }),
  prepare({ home }) {
    // The encoder's stand-in takes every byte and keeps nothing.
    mkdirSync(home + "/sink");
    const sink = `${home}/sink/clipforge-${triple}`;
    writeFileSync(sink, "#!/bin/sh\nexec cat >/dev/null\n");
    chmodSync(sink, 0o755);
  },
  actions: {
    figures: (_context, figures) => {
      measured = figures;
    },
    memory: ({ pid }) => memory(pid),
    cpu: ({ pid }) => cpu(pid),
    // Starts a new peak measurement (Linux: writing 5 to clear_refs resets VmHWM).
    resetPeak: ({ pid }) => {
      writeFileSync(`/proc/${pid}/clear_refs`, "5");
      return memory(pid);
    },
  },
  check() {
    if (!measured) return [{ name: "figures", ok: false, detail: "the page measured nothing" }];
    console.log("bridge: " + JSON.stringify(measured));
    return [];
  },
};
