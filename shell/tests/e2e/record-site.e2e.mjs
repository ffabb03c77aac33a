// "record_site" through the real shell and the real recorder: a page served by the harness
// is recorded into an MP4 handed back as bytes; bad addresses end in the shell's texts; no
// temporary recording is left behind.
import { mkdirSync, readdirSync } from "node:fs";

export default {
  page: "record-site.html",
  timeoutMs: 150_000,
  env: ({ home }) => ({ TMPDIR: home + "/tmp" }),
  prepare({ home }) {
    mkdirSync(home + "/tmp", { recursive: true });
  },
  async check({ home, stderr }) {
    const left = readdirSync(home + "/tmp").filter((n) => n.startsWith("pravelin-site-"));
    const logged = /\[record_site\] (\d+) bytes gravados/.exec(stderr);
    return [
      { name: "no temporary recording is left", ok: left.length === 0, detail: left.join(", ") },
      {
        name: "the byte count is logged on standard error",
        ok: logged !== null && Number(logged[1]) > 1000,
        detail: logged ? logged[0] : "no line",
      },
    ];
  },
};
