// Helpers for specs that export examples headlessly more than once: the model service, extra
// runs of the real shell on the harness's X server, and decoding what they wrote.
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../../..");
export const extension = { prores: "mov", mp4: "mp4", "webm-alpha": "webm", "png-sequence": "zip" };

/**
 * The model service on a free loopback port; stopped with `stop()` or when the harness exits.
 * `faults` names a file of faults for it to simulate (see acervo/src/faults.hpp).
 */
export async function startAcervo({ faults } = {}) {
  const bin =
    process.env.ACERVO_BIN ??
    path.resolve(
      path.dirname(process.env.PRAVELIN_BIN ?? path.join(root, "build/shell/pravelin")),
      "../acervo/acervo",
    );
  const args = ["--host", "127.0.0.1", "--port", "0", "--library", path.join(root, "library")];
  if (faults) args.push("--faults", faults);
  const child = spawn(bin, args, {
    stdio: ["ignore", "pipe", "inherit"],
  });
  // Never outlive the harness, whatever way it ends.
  process.on("exit", () => child.kill());
  let text = "";
  for await (const chunk of child.stdout) {
    text += chunk;
    if (text.includes("\n")) break;
  }
  return {
    child,
    base: text.trim(),
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill();
      await once(child, "exit");
    },
  };
}

/** A copy of an example project with `change` applied to its project, written into `dir`. */
export function exampleCopy(name, dir, change) {
  const file = JSON.parse(readFileSync(path.join(root, "examples", `${name}.pravelin`), "utf8"));
  change(file.project);
  const out = path.join(dir, `${name}.pravelin`);
  writeFileSync(out, JSON.stringify(file));
  return out;
}

/** A copy of an example project cut to `duration` seconds, written into `dir`. */
export function shortenedExample(name, duration, dir) {
  return exampleCopy(name, dir, (project) => (project.duration = duration));
}

/** The environment of a headless run: its own HOME under `home`, the embedded interface. */
export function headlessEnv(home, acervoBase) {
  mkdirSync(path.join(home, ".local/share"), { recursive: true });
  return {
    HOME: home,
    XDG_DATA_HOME: path.join(home, ".local/share"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_RUNTIME_DIR: home,
    PRAVELIN_DEV_URL: "",
    PRAVELIN_API_BASE: acervoBase,
    PRAVELIN_NON_UNIQUE: "1",
  };
}

/** The last result line ("ok …" / "erro …") a headless run printed. */
export function resultLine(stdout) {
  return stdout.split("\n").filter((l) => /^(ok|erro) /.test(l)).pop() ?? "";
}

/**
 * One more headless export with the real shell on the harness's display, beside the harness's
 * own run. Resolves with the exit status and the result line; killed after `timeoutMs`.
 */
export async function runHeadless({ shellBin, display, home, acervoBase, project, out, format, height, fps, timeoutMs, env = {} }) {
  const child = spawn(
    shellBin,
    [project, "--export", out, "--format", format, "--height", String(height), "--fps", String(fps)],
    {
      env: { ...process.env, DISPLAY: display, ...headlessEnv(home, acervoBase), ...env },
      stdio: ["ignore", "pipe", "pipe"],
      detached: true,
    },
  );
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (c) => (stdout += c));
  child.stderr.on("data", (c) => (stderr += c));
  // The web processes share the shell's group; leave none behind, whatever way this ends.
  const killGroup = () => {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {}
  };
  process.on("exit", killGroup);
  const timer = setTimeout(killGroup, timeoutMs);
  const [status, signal] = await once(child, "exit");
  clearTimeout(timer);
  killGroup();
  process.off("exit", killGroup);
  return { status: status ?? signal, line: resultLine(stdout), stderr };
}

function rgbaOf(args) {
  return execFileSync("ffmpeg", ["-v", "error", ...args, "-f", "rawvideo", "-pix_fmt", "rgba", "-"], {
    maxBuffer: 1 << 30,
  });
}

/** Every frame of an exported file as straight RGBA, in presentation order. */
export function decodeFrames(file, format, width, height) {
  if (format === "png-sequence") {
    const { unzipSync } = createRequire(path.join(root, "ui/package.json"))("fflate");
    const entries = unzipSync(readFileSync(file));
    const scratch = `${file}.frame.png`;
    return Object.keys(entries).map((name) => {
      writeFileSync(scratch, entries[name]);
      return rgbaOf(["-i", scratch]);
    });
  }
  // libvpx reads the alpha stream of a WebM; FFmpeg's own VP9 decoder drops it.
  const decoder = format === "webm-alpha" ? ["-c:v", "libvpx-vp9"] : [];
  const all = rgbaOf([...decoder, "-i", file]);
  const size = width * height * 4;
  const frames = [];
  for (let at = 0; at + size <= all.length; at += size) frames.push(all.subarray(at, at + size));
  return frames;
}

/**
 * Mean absolute difference of two RGBA frames, colour taken over black (so a format without
 * alpha compares with the same picture) and alpha compared too when `alpha`. `flipB` reads
 * `b` upside down.
 */
export function frameDifference(a, b, width, height, { alpha = true, flipB = false } = {}) {
  let sum = 0;
  const channels = alpha ? 4 : 3;
  for (let y = 0; y < height; y++) {
    const yb = flipB ? height - 1 - y : y;
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const j = (yb * width + x) * 4;
      for (let c = 0; c < 3; c++) sum += Math.abs((a[i + c] * a[i + 3] - b[j + c] * b[j + 3]) / 255);
      if (alpha) sum += Math.abs(a[i + 3] - b[j + 3]);
    }
  }
  return sum / (width * height * channels);
}

export function probe(file, entries = "stream=codec_name,width,height,pix_fmt,nb_read_frames:stream_tags") {
  const out = execFileSync("ffprobe", [
    "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", entries, "-of", "json", file,
  ]);
  return JSON.parse(out.toString()).streams[0] ?? {};
}

export function result(name, ok, detail) {
  return { name, ok: !!ok, detail: ok ? "" : String(detail) };
}
