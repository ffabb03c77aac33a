// The headless export exactly as a newcomer types it from a terminal: run in the project's
// folder with relative paths, a fresh data folder and no model service running. The shell
// starts the acervo beside it on the built-in address, exports, and leaves no service behind.
import { existsSync, mkdirSync, readdirSync, readFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { HEIGHT, FRAMES, WIDTH } from "./export-headless.mjs";
import { probe, result, resultLine, shortenedExample } from "./export-runs.mjs";

const PORT = 47180;

function answers(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: "127.0.0.1", port });
    socket.once("connect", () => (socket.destroy(), resolve(true)));
    socket.once("error", () => resolve(false));
  });
}

/** Processes named acervo whose environment carries this test's HOME. */
function acervosOf(home) {
  const found = [];
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, "utf8").trim() !== "acervo") continue;
      if (readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(`HOME=${home}`)) found.push(pid);
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

let busyBefore = false;

export default {
  waitForExit: true,
  timeoutMs: 330_000,
  async prepare({ home }) {
    busyBefore = await answers(PORT);
    mkdirSync(path.join(home, "projetos"));
    // The example held to 3 s, so the frame count is that of the other export tests.
    shortenedExample("telefone-girando", 3, path.join(home, "projetos"));
  },
  cwd: ({ home }) => path.join(home, "projetos"),
  env: { PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: "", PRAVELIN_NON_UNIQUE: "1" },
  args: [
    "telefone-girando.pravelin",
    "--export", "telefone.mp4", "--format", "mp4", "--height", String(HEIGHT), "--fps", "24",
  ],
  async check({ home, stdout, stderr, status }) {
    const file = path.join(home, "projetos/telefone.mp4");
    const started = /serviço de modelos iniciado em http:\/\/127\.0\.0\.1:47180 \(processo (\d+)\)/.exec(stderr);
    const checks = [
      result("nothing on the service's port before the run", !busyBefore, `port ${PORT} already answers`),
      result("exit status 0", status === 0, `status ${status}`),
      result("result line", resultLine(stdout) === `ok ${file}`, resultLine(stdout)),
      result("the shell started the service", started, stderr.slice(-500)),
    ];
    if (started) {
      let alive = true;
      try {
        process.kill(Number(started[1]), 0);
      } catch {
        alive = false;
      }
      checks.push(result("the service ended with the shell", !alive, `process ${started[1]} runs`));
    }
    const left = acervosOf(home);
    checks.push(result("no acervo left", left.length === 0, `left: ${left.join(" ")}`));
    if (!existsSync(file)) return [...checks, result("file written", false, file)];
    const stream = probe(file);
    checks.push(
      result("codec h264", stream.codec_name === "h264", stream.codec_name),
      result("size", stream.width === WIDTH && stream.height === HEIGHT, `${stream.width}x${stream.height}`),
      result(`${FRAMES} frames`, stream.nb_read_frames === String(FRAMES), stream.nb_read_frames),
    );
    return checks;
  },
};
