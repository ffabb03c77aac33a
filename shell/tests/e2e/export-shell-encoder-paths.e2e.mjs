// The two ways frames reach the shell's H.264 and VP9 encoders give the same movies: the
// harness's own MP4 run and a WebM run beside it write the frames through the web-process
// extension straight into the encoder's input; two more runs send them through the
// "h264_frame" / "vp9_frame" commands (PRAVELIN_FRAME_PATH=ipc). Each run says which way its
// frames went. The WebM movies must carry the same VP9 stream, packet for packet, and decode
// to the same pixels, alpha included (libvpx gives the same stream for the same frames and
// flags; the container's own identifiers differ from run to run). libx264's rate control with frame threads depends on how the frames
// are paced, so two MP4 runs may differ a little in bytes whichever way the frames came: they
// must agree in frame times and key frames, and their pictures within H.264's tolerance.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import {
  decodeFrames, frameDifference, probe, result, resultLine, runHeadless, shortenedExample, startAcervo,
} from "./export-runs.mjs";
import { frameTimes } from "./export-sharded.mjs";

const DURATION = 1;
const FPS = 24;
const HEIGHT = 360;
const WIDTH = 640;
/** Mean difference per channel (0–255) two H.264 encodings of the same frames stay within. */
const TOLERANCE = 1.5;

let acervo = null;
let project = "";
let others = null;
const out = (home, name) => path.join(home, "saida", name);
// The page's console goes to the web process's standard error.
const pathLine = (output) => /\[exportação\] quadros pelo caminho (\w+)/.exec(output)?.[1] ?? "none";

/** Presentation time of every key frame, as the file stores them. */
function keyTimes(file) {
  return execFileSync("ffprobe", [
    "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,flags", "-of", "csv=p=0", file,
  ]).toString().split("\n").filter((l) => l.includes("K")).map((l) => Number(l.split(",")[0])).sort((a, b) => a - b);
}

/** One MD5 per packet of the video stream, as stored. */
function packetHashes(file) {
  return execFileSync("ffmpeg", ["-v", "error", "-i", file, "-map", "0:v:0", "-c", "copy", "-f", "framemd5", "-"])
    .toString().split("\n").filter((l) => l && !l.startsWith("#")).map((l) => l.split(",").pop().trim());
}

function compare(checks, label, format, direct, ipc, exact) {
  const a = decodeFrames(direct, format, WIDTH, HEIGHT);
  const b = decodeFrames(ipc, format, WIDTH, HEIGHT);
  const timesA = frameTimes(direct).join(" ");
  const timesB = frameTimes(ipc).join(" ");
  checks.push(
    result(`${label}: ${DURATION * FPS} frames each`, a.length === DURATION * FPS && b.length === a.length, `${a.length} and ${b.length}`),
    result(`${label}: same frame times`, timesA === timesB, `${timesA} | ${timesB}`),
    result(`${label}: same key frames`, keyTimes(direct).join() === keyTimes(ipc).join(), `${keyTimes(direct)} | ${keyTimes(ipc)}`),
  );
  if (exact) {
    const packetsA = packetHashes(direct);
    const packetsB = packetHashes(ipc);
    const same = a.length === b.length && a.every((frame, i) => frame.equals(b[i]));
    checks.push(
      result(`${label}: the same stream, packet for packet`, packetsA.length > 0 && packetsA.join() === packetsB.join(),
        `${packetsA.length} and ${packetsB.length} packets`),
      result(`${label}: the same decoded pixels`, same, "frames differ"),
    );
  } else {
    const worst = Math.max(...a.map((f, i) => (b[i] ? frameDifference(f, b[i], WIDTH, HEIGHT, { alpha: false }) : Infinity)));
    checks.push(result(`${label}: pictures within ${TOLERANCE}`, worst < TOLERANCE, worst.toFixed(2)));
  }
}

export default {
  waitForExit: true,
  timeoutMs: 380_000,
  async prepare({ home, shellBin, display }) {
    mkdirSync(path.join(home, "saida"), { recursive: true });
    project = shortenedExample("telefone-girando", DURATION, home);
    acervo = await startAcervo();
    const run = (name, format, env) =>
      runHeadless({
        shellBin, display, home: path.join(home, `home-${name}`), acervoBase: acervo.base,
        project, out: out(home, name), format, height: HEIGHT, fps: FPS, timeoutMs: 370_000,
        env: { PRAVELIN_CONSOLE: "1", ...env },
      });
    const ipc = { PRAVELIN_FRAME_PATH: "ipc" };
    // Two shells beside the harness's own at most, on a shared machine.
    others = Promise.all([
      run("ipc.mp4", "mp4", ipc),
      run("direct.webm", "webm-alpha", {}).then(async (direct) => [direct, await run("ipc.webm", "webm-alpha", ipc)]),
    ]).then(([mp4, [webm, webmIpc]]) => ({ mp4, webm, webmIpc }));
  },
  env: () => ({
    PRAVELIN_DEV_URL: "", PRAVELIN_API_BASE: acervo.base, PRAVELIN_NON_UNIQUE: "1", PRAVELIN_CONSOLE: "1",
  }),
  args: ({ home }) => [
    project, "--export", out(home, "direct.mp4"), "--format", "mp4", "--height", String(HEIGHT), "--fps", String(FPS),
  ],
  async check({ home, stdout, stderr, status }) {
    const { mp4, webm, webmIpc } = await others;
    await acervo.stop();
    const runs = [
      ["MP4 direct", { status, line: resultLine(stdout), stderr }, "direct"],
      ["MP4 fallback", mp4, "ipc"],
      ["WebM direct", webm, "direct"],
      ["WebM fallback", webmIpc, "ipc"],
    ];
    const checks = runs.flatMap(([label, r, way]) => [
      result(`${label} exported`, r.status === 0, `${r.status} ${r.line}`),
      result(`${label} frames went ${way}`, pathLine(r.stderr) === way, pathLine(r.stderr)),
    ]);
    if (runs.some(([, r]) => r.status !== 0)) return checks;
    checks.push(
      result("H.264", probe(out(home, "direct.mp4")).codec_name === "h264", probe(out(home, "direct.mp4")).codec_name),
      result("VP9", probe(out(home, "direct.webm")).codec_name === "vp9", probe(out(home, "direct.webm")).codec_name),
    );
    compare(checks, "MP4", "mp4", out(home, "direct.mp4"), out(home, "ipc.mp4"), false);
    compare(checks, "WebM", "webm-alpha", out(home, "direct.webm"), out(home, "ipc.webm"), true);
    return checks;
  },
};
