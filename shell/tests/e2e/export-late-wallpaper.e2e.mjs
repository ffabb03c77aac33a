// A factory wallpaper that reaches a fresh data folder only after the page first asked for it
// still ends up on the screen: the model service holds the example phone's wallpaper back for
// LATE_MS, and the headless export must finish with it well inside its readiness wait, instead
// of waiting that out with "1 tela(s) sem textura carregada". Several exports side by side on
// one busy service see the same late arrival.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { probe, result, resultLine, shortenedExample, startAcervo } from "./export-runs.mjs";

const FPS = 12;
const HEIGHT = 240;
const LATE_MS = 15_000;
const READY_MS = 60_000;

let acervo = null;
let project = "";
let wallpaper = "";
const out = (home) => path.join(home, "saida", "tarde.mov");

export default {
  waitForExit: true,
  timeoutMs: 150_000,
  async prepare({ home }) {
    mkdirSync(path.join(home, "saida"), { recursive: true });
    project = shortenedExample("telefone-girando", 1, home);
    // The example's phone shows the factory wallpaper of its colour.
    const [device] = JSON.parse(readFileSync(project, "utf8")).project.devices;
    wallpaper = `${device.modelId}--laranja-cosmico.webp`;
    // Files under 64 KiB get one pause of slow_ms.
    const faults = path.join(home, "faults.json");
    writeFileSync(faults, JSON.stringify({ wallpapers: { [wallpaper]: "slow" }, slow_ms: LATE_MS }));
    acervo = await startAcervo({ faults });
  },
  env: () => ({
    PRAVELIN_DEV_URL: "",
    PRAVELIN_API_BASE: acervo.base,
    PRAVELIN_NON_UNIQUE: "1",
    PRAVELIN_READY_TIMEOUT_MS: String(READY_MS),
  }),
  args: ({ home }) => [project, "--export", out(home), "--format", "prores", "--height", String(HEIGHT), "--fps", String(FPS)],
  async check({ home, stdout, status }) {
    await acervo.stop();
    const line = resultLine(stdout);
    const checks = [result("exported", status === 0, `${status} ${line}`)];
    const stored = path.join(home, ".local/share/app.pravelin.Pravelin/wallpapers", wallpaper);
    checks.push(result("wallpaper stored", existsSync(stored), stored));
    if (status === 0) {
      const stream = probe(out(home), "stream=width,height,nb_read_frames");
      checks.push(result("frames", stream.nb_read_frames === String(FPS), `${stream.nb_read_frames} ${stream.width}x${stream.height}`));
    }
    return checks;
  },
};
