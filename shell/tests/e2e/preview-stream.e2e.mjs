// A whole-file preview of a large file through the real shell: the bytes pass
// through a piece at a time (the shell's memory stays far below the file's
// size), and aborting the fetch stops the reading. Each 1 MiB piece takes
// 20 ms here, so a read that went on after the abort would be plain to see.
import { closeSync, ftruncateSync, openSync, readFileSync } from "node:fs";
import { join } from "node:path";

const MiB = 1024 * 1024;
const figures = {};

// The shell's resident memory now and at its peak, in bytes.
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kB = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(status)[1]) * 1024;
  return { rss: kB("VmRSS"), peak: kB("VmHWM") };
}

// Bytes the shell has read so far, from any file.
function bytesRead(pid) {
  return Number(/^rchar:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/io`, "utf8"))[1]);
}

export default {
  page: "preview-stream.html",
  timeoutMs: 90000,
  env: { PRAVELIN_TEST_PREVIEW_PIECE_MS: "20" },
  prepare({ home }) {
    const big = openSync(join(home, "enorme.mov"), "w");
    ftruncateSync(big, 2048 * MiB);
    closeSync(big);
  },
  actions: {
    before: ({ pid }) => {
      figures.before = memory(pid);
      return null;
    },
    aborted: ({ pid }) => {
      figures.atAbort = bytesRead(pid);
      return null;
    },
    later: ({ pid }) => {
      figures.later = bytesRead(pid);
      figures.after = memory(pid);
      return null;
    },
  },
  check() {
    const { before, after, atAbort, later } = figures;
    if (!before || !after) {
      return [{ name: "the page reported its figures", ok: false, detail: JSON.stringify(figures) }];
    }
    const grown = after.peak - before.rss;
    const readOn = later - atAbort;
    return [
      {
        name: "the shell's memory grows by far less than the 2 GiB file",
        ok: grown < 256 * MiB,
        detail: `${(grown / MiB).toFixed(0)} MiB`,
      },
      {
        name: "reading stops once the fetch is aborted",
        ok: readOn < 16 * MiB,
        detail: `${(readOn / MiB).toFixed(1)} MiB read in the 1.5 s after the abort`,
      },
    ];
  },
};
