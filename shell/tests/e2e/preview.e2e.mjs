// The "preview" scheme through the real shell: names with spaces and accents,
// byte ranges (at most 32 MiB per answer), content types, and 403 for anything
// that leaves the home folder.
import { execFileSync } from "node:child_process";
import {
  closeSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { ftruncateSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// Byte i of every small test file is i % 251, so a page can check any slice.
function pattern(size) {
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; i++) b[i] = i % 251;
  return b;
}

let outside;

export default {
  page: "preview.html",
  prepare({ home }) {
    mkdirSync(join(home, "Vídeos"));
    writeFileSync(join(home, "Vídeos", "meu filme.MP4"), pattern(300));
    writeFileSync(join(home, "a.mov"), pattern(150));
    // A real two-second movie for the media player, which asks for ranges itself.
    execFileSync("ffmpeg", [
      "-v",
      "error",
      "-f",
      "lavfi",
      "-i",
      "testsrc=size=64x48:rate=10:duration=2",
      "-c:v",
      "libx264",
      "-pix_fmt",
      "yuv420p",
      join(home, "Vídeos", "clipe curto.mp4"),
    ]);
    writeFileSync(join(home, "vazio.png"), "");
    const big = openSync(join(home, "grande.webm"), "w");
    ftruncateSync(big, 100_000_000);
    closeSync(big);
    outside = mkdtempSync(join(tmpdir(), "preview-outside-"));
    writeFileSync(join(outside, "segredo.mp4"), pattern(10));
    symlinkSync(join(outside, "segredo.mp4"), join(home, "atalho.mp4"));
    symlinkSync(outside, join(home, "pasta-fora"));
  },
  actions: {
    outside: () => outside,
  },
  check() {
    rmSync(outside, { recursive: true, force: true });
    return [];
  },
};
