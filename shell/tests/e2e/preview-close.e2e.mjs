// Closing the shell while preview reads are still running: the reads stop and
// the application ends promptly with status 0, instead of waiting for them.
// Each 1 MiB piece of a read takes 100 ms here, so one whole 64 MB read would
// hold the shell for more than six seconds.
import { closeSync, ftruncateSync, openSync } from "node:fs";
import { join } from "node:path";

let closingAt = 0;

export default {
  page: "preview-close.html",
  waitForExit: true,
  timeoutMs: 60000,
  env: { PRAVELIN_TEST_PREVIEW_PIECE_MS: "100" },
  prepare({ home }) {
    const big = openSync(join(home, "longo.mov"), "w");
    ftruncateSync(big, 64 * 1024 * 1024);
    closeSync(big);
  },
  actions: {
    closing: () => {
      closingAt = Date.now();
    },
  },
  check({ status, exited }) {
    const ms = closingAt > 0 ? Date.now() - closingAt : -1;
    return [
      { name: "the application ends with status 0", ok: exited && status === 0, detail: `status ${status}` },
      { name: "it ends within 3 s of the close", ok: closingAt > 0 && ms < 3000, detail: `${ms} ms` },
    ];
  },
};
