// The page process of a headless export dies mid-export (killed as a crash kills it): the run
// ends at once with one "erro" line naming it and status 1, the encoder is stopped and nothing
// is left in the destination folder — it used to wait for ever, with no line.
import { mkdirSync, readdirSync } from "node:fs";
import path from "node:path";
import { result, resultLine, shortenedExample, startAcervo } from "./export-runs.mjs";
import { crashPage, encoders, until } from "./page-process.mjs";

let acervo = null;
let project = "";
let killedAt = null;
let killedPid = null;
const out = (home) => path.join(home, "saida", "x.mov");

export default {
  waitForExit: true,
  timeoutMs: 240_000,
  async prepare({ home }) {
    mkdirSync(path.join(home, "saida"), { recursive: true });
    // Long enough that the export is still running when its encoder has started.
    project = shortenedExample("telefone-girando", 60, home);
    acervo = await startAcervo();
    // Once the encoder runs, the export is under way: crash the page then.
    void until(() => encoders(home).length > 0, 200_000).then(async (running) => {
      if (!running) return;
      killedPid = await crashPage(home);
      killedAt = Date.now();
    });
  },
  env: () => ({ PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1" }),
  args: ({ home }) => [project, "--export", out(home), "--format", "prores", "--height", "360", "--fps", "24"],
  async check({ home, stdout, status }) {
    const ended = Date.now();
    await acervo?.stop();
    const line = resultLine(stdout);
    const left = readdirSync(path.join(home, "saida"));
    return [
      result("the page was killed mid-export", killedPid !== null, `pid ${killedPid}`),
      result("exit status 1", status === 1, `status ${status}`),
      result("one line naming the page process", line === "erro o processo da página falhou", line),
      // Generous for a loaded machine; the wait it replaces was unbounded.
      result("ends soon after", killedAt !== null && ended - killedAt < 20_000, `${ended - (killedAt ?? ended)} ms`),
      result("the encoder is stopped", encoders(home).length === 0, JSON.stringify(encoders(home).map((e) => e.pid))),
      result("nothing left in the destination folder", left.length === 0, left.join(", ")),
    ];
  },
};
