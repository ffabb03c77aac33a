// Shared by the export-*.e2e.mjs specs: a headless export of an example project
// from the real command line, with the embedded interface, checked with ffprobe.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { extension, probe, result, resultLine, root, shortenedExample, startAcervo } from "./export-runs.mjs";

// The example phone held to 3 s, at 24 fps, 16:9 at height 360.
const DURATION = 3;
export const FRAMES = 72;
export const WIDTH = 640;
export const HEIGHT = 360;

/**
 * A spec exporting the example phone to `format`, or with format null a run with no project
 * at all, which must fail with the readiness message.
 */
export function exportSpec(format) {
  let acervo = null;
  let project = "";
  const out = (home) => path.join(home, "saida", `Telefone girando.${extension[format ?? "mp4"]}`);
  return {
    waitForExit: true,
    // Software rendering of every frame is slow on a small or busy machine.
    timeoutMs: format ? 330_000 : 60_000,
    async prepare({ home }) {
      execFileSync("mkdir", ["-p", path.join(home, "saida")]);
      project = shortenedExample("telefone-girando", DURATION, home);
      acervo = await startAcervo();
    },
    env: () => ({
      PRAVELIN_DEV_URL: "",
      PRAVELIN_API_BASE: acervo.base,
      PRAVELIN_NON_UNIQUE: "1",
      // Without a project the page would wait its full 90 s for a scene.
      ...(format ? {} : { PRAVELIN_READY_TIMEOUT_MS: "8000" }),
    }),
    args: ({ home }) => [
      ...(format ? [project] : []),
      "--export", out(home), "--format", format ?? "mp4", "--height", String(HEIGHT), "--fps", "24",
    ],
    async check({ home, stdout, status }) {
      await acervo?.stop();
      const file = out(home);
      const line = resultLine(stdout);
      if (!format) {
        return [
          result("exit status 1", status === 1, `status ${status}`),
          result(
            "readiness message",
            line.startsWith("erro a cena não ficou pronta a tempo — ") &&
              line.endsWith("o projeto ainda não abriu (tela inicial)"),
            line,
          ),
          result("nothing written", !existsSync(file), file),
        ];
      }
      const checks = [
        result("exit status 0", status === 0, `status ${status}`),
        result("result line", line === `ok ${file}`, line),
      ];
      if (!existsSync(file)) return [...checks, result("file written", false, file)];
      let stream;
      if (format === "png-sequence") {
        const { unzipSync } = createRequire(path.join(root, "ui/package.json"))("fflate");
        const entries = unzipSync(readFileSync(file));
        const names = Object.keys(entries);
        const expected = Array.from({ length: FRAMES }, (_, i) => `Telefone girando_${String(i).padStart(2, "0")}.png`);
        checks.push(result("entries in order", JSON.stringify(names) === JSON.stringify(expected), names.slice(0, 3)));
        const frame = path.join(home, "frame.png");
        writeFileSync(frame, entries[names[FRAMES / 2]] ?? new Uint8Array());
        stream = { ...probe(frame), nb_read_frames: String(names.length) };
        checks.push(result("png with alpha", stream.pix_fmt === "rgba", stream.pix_fmt));
      } else {
        stream = probe(file);
        const codec = { prores: "prores", mp4: "h264", "webm-alpha": "vp9" }[format];
        checks.push(result(`codec ${codec}`, stream.codec_name === codec, stream.codec_name));
      }
      checks.push(
        result("size", stream.width === WIDTH && stream.height === HEIGHT, `${stream.width}x${stream.height}`),
        result(`${FRAMES} frames`, stream.nb_read_frames === String(FRAMES), stream.nb_read_frames),
      );
      if (format === "mp4") {
        // Written as it is made, the index still sits before the media.
        const boxes = spawnSync("ffprobe", ["-v", "trace", file], { encoding: "utf8" }).stderr;
        const order = [...boxes.matchAll(/type:'(moov|mdat)'/g)].map((m) => m[1]);
        checks.push(result("index before the media", order[0] === "moov", order.join(",")));
      }
      if (format === "prores") {
        checks.push(result("alpha plane", String(stream.pix_fmt).startsWith("yuva444"), stream.pix_fmt));
      }
      if (format === "webm-alpha") {
        const tags = stream.tags ?? {};
        checks.push(result("alpha_mode=1", (tags.alpha_mode ?? tags.ALPHA_MODE) === "1", JSON.stringify(tags)));
        // The phone on a transparent background: the top-left corner is see-through.
        const corner = execFileSync("ffmpeg", [
          "-v", "error", "-c:v", "libvpx-vp9", "-i", file, "-frames:v", "1",
          "-vf", "crop=2:2:0:0", "-f", "rawvideo", "-pix_fmt", "rgba", "-",
        ]);
        checks.push(result("transparent corner", corner[3] < 16, `alpha ${corner[3]}`));
      }
      return checks;
    },
  };
}
