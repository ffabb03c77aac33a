// The two ways frames reach the ProRes encoder give the same movie, byte for byte: the
// harness's own run writes them through the web-process extension straight into the
// encoder's input, a second run beside it through the "prores_frame" command
// (PRAVELIN_FRAME_PATH=ipc). Each run says which way its frames went.
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { probe, result, resultLine, runHeadless, shortenedExample, startAcervo } from "./export-runs.mjs";

const DURATION = 1;
const FPS = 24;
const HEIGHT = 360;

let acervo = null;
let project = "";
let fallback = null;
const out = (home, name) => path.join(home, "saida", `${name}.mov`);
// The page's console goes to the web process's standard error.
const pathLine = (output) => /\[exportação\] quadros pelo caminho (\w+)/.exec(output)?.[1] ?? "none";

export default {
  waitForExit: true,
  timeoutMs: 330_000,
  async prepare({ home, shellBin, display }) {
    mkdirSync(path.join(home, "saida"), { recursive: true });
    project = shortenedExample("telefone-girando", DURATION, home);
    acervo = await startAcervo();
    fallback = runHeadless({
      shellBin, display, home: path.join(home, "home-ipc"), acervoBase: acervo.base,
      project, out: out(home, "ipc"), format: "prores", height: HEIGHT, fps: FPS, timeoutMs: 330_000,
      env: { PRAVELIN_FRAME_PATH: "ipc", PRAVELIN_CONSOLE: "1" },
    });
  },
  env: () => ({
    PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1", PRAVELIN_CONSOLE: "1",
  }),
  args: ({ home }) => [
    project, "--export", out(home, "direct"), "--format", "prores", "--height", String(HEIGHT), "--fps", String(FPS),
  ],
  async check({ home, stdout, stderr, status }) {
    const other = await fallback;
    await acervo.stop();
    const checks = [
      result("direct run exported", status === 0, `${status} ${resultLine(stdout)}`),
      result("fallback run exported", other.status === 0, `${other.status} ${other.line}`),
      result("frames went through the extension", pathLine(stderr) === "direct", pathLine(stderr)),
      result("fallback frames went through the command", pathLine(other.stderr) === "ipc", pathLine(other.stderr)),
    ];
    if (status !== 0 || other.status !== 0) return checks;
    const direct = readFileSync(out(home, "direct"));
    const ipc = readFileSync(out(home, "ipc"));
    const stream = probe(out(home, "direct"));
    checks.push(
      result("ProRes", stream.codec_name === "prores", stream.codec_name),
      result(`${DURATION * FPS} frames`, stream.nb_read_frames === String(DURATION * FPS), stream.nb_read_frames),
      result("byte-identical movies", direct.equals(ipc), `${direct.length} and ${ipc.length} bytes`),
    );
    return checks;
  },
};
