// clipforge end to end: real movies, checked with ffprobe and decoded back with ffmpeg.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import {
  mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, existsSync, chmodSync, statSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const clipforge = resolve(process.env.CLIPFORGE);
const dir = mkdtempSync(join(tmpdir(), "clipforge-test-"));
const USAGE = "uso: clipforge <largura> <altura> <fps> <saida.mov>\n";

function run(args, input = Buffer.alloc(0), cwd = undefined) {
  const r = spawnSync(clipforge, args, { input, cwd, maxBuffer: 1 << 30 });
  return { status: r.status, stdout: r.stdout.toString(), stderr: r.stderr.toString() };
}

function probe(path) {
  const r = spawnSync("ffprobe", [
    "-v", "error", "-show_streams", "-show_format", "-count_frames",
    "-show_entries", "frame=pts_time", "-of", "json", path,
  ]);
  assert.equal(r.status, 0, r.stderr.toString());
  return JSON.parse(r.stdout.toString());
}

function decodeRgba(path) {
  const r = spawnSync("ffmpeg", ["-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"], {
    maxBuffer: 1 << 30,
  });
  assert.equal(r.status, 0, r.stderr.toString());
  return r.stdout;
}

// A frame whose pixels depend on position and frame index, alpha included.
function pattern(width, height, index) {
  const buf = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      buf[o] = (x * 7 + index * 3) & 255;
      buf[o + 1] = (y * 5) & 255;
      buf[o + 2] = (x + y) & 255;
      buf[o + 3] = (x * 11 + y) & 255;
    }
  return buf;
}

test("usage errors exit 2 with the usage text and write nothing", () => {
  const out = join(dir, "usage.mov");
  const cases = [
    ["1920", "1080", "30"],
    ["0", "1080", "30", out],
    ["abc", "1080", "30", out],
    ["-1920", "1080", "30", out],
    ["1920", "1080", "0", out],
    ["99999999999999999999", "1080", "30", out],
    ["1920", "1080", "4294967296", out],
  ];
  for (const args of cases) {
    const r = run(args);
    assert.equal(r.status, 2, args.join(" "));
    assert.equal(r.stderr, USAGE);
    assert.equal(r.stdout, "");
  }
  assert.equal(existsSync(out), false);
});

test("a leading plus sign is accepted", () => {
  const out = join(dir, "plus.mov");
  const r = run(["+16", "8", "30", out], pattern(16, 8, 0));
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stdout, "1\n");
  assert.equal(probe(out).streams[0].width, 16);
});

test("2.5 frames give a 2-frame movie; empty input and bad paths fail with status 1", () => {
  const out = join(dir, "partial.mov");
  const frame = pattern(32, 16, 0);
  const r = run(["32", "16", "25", out], Buffer.concat([frame, frame, frame.subarray(0, frame.length / 2)]));
  assert.deepEqual([r.status, r.stdout, r.stderr], [0, "2\n", ""]);
  assert.equal(probe(out).streams[0].nb_read_frames, "2");

  const empty = run(["32", "16", "25", join(dir, "empty.mov")]);
  assert.deepEqual([empty.status, empty.stdout, empty.stderr], [1, "", "nenhum quadro recebido\n"]);

  const missing = run(["32", "16", "25", join(dir, "no", "such", "folder.mov")], frame);
  assert.equal(missing.status, 1);
  assert.equal(missing.stderr, "não foi possível criar o arquivo: No such file or directory\n");
  assert.equal(missing.stdout, "");

  const locked = join(dir, "locked");
  spawnSync("mkdir", [locked]);
  chmodSync(locked, 0o500);
  if (process.getuid() !== 0) {
    const denied = run(["32", "16", "25", join(locked, "x.mov")], frame);
    assert.equal(denied.status, 1);
    assert.match(denied.stderr, /^não foi possível criar o arquivo: /);
  }
});

test("60 frames at 30 fps: a 2 s ProRes 4444 QuickTime movie with alpha, frame 30 at 1 s", () => {
  const out = join(dir, "two-seconds.mp4"); // the extension must not change the container
  const frames = Buffer.concat(Array.from({ length: 60 }, (_, i) => pattern(64, 36, i)));
  const r = run(["64", "36", "30", out], frames);
  assert.deepEqual([r.status, r.stdout, r.stderr], [0, "60\n", ""]);

  const info = probe(out);
  const video = info.streams[0];
  assert.equal(info.streams.length, 1);
  assert.equal(video.codec_name, "prores");
  assert.equal(video.profile, "4444");
  assert.match(video.pix_fmt, /^yuva444p/);
  assert.equal(video.time_base, "1/30");
  assert.equal(video.nb_read_frames, "60");
  assert.match(info.format.format_name, /mov/);
  assert.equal(Number(info.format.duration), 2);
  assert.equal(Number(info.frames[30].pts_time), 1);

  const brand = spawnSync("ffprobe", ["-v", "error", "-show_entries", "format_tags=major_brand", "-of", "csv=p=0", out]);
  assert.equal(brand.stdout.toString().trim(), "qt");
});

test("round trip keeps colour and straight alpha within 10-bit 4:4:4 tolerance", () => {
  const width = 48;
  const height = 16;
  const input = pattern(width, height, 5);
  // Fixed probes: half-transparent pure red, and a fully transparent pixel.
  input.set([255, 0, 0, 128], 0);
  input.set([10, 200, 30, 0], 4);
  input.set([255, 255, 255, 255], 8);
  const out = join(dir, "roundtrip.mov");
  const r = run([String(width), String(height), "24", out], input);
  assert.equal(r.status, 0, r.stderr);

  const decoded = decodeRgba(out);
  assert.equal(decoded.length, input.length);
  let worst = 0;
  for (let i = 0; i < input.length; i++) worst = Math.max(worst, Math.abs(decoded[i] - input[i]));
  assert.ok(worst <= 3, `largest channel error ${worst}`);
  assert.ok(Math.abs(decoded[0] - 255) <= 3 && decoded[1] <= 3 && decoded[2] <= 3, `red stays red: ${[...decoded.subarray(0, 4)]}`);
  assert.ok(Math.abs(decoded[3] - 128) <= 1, "alpha 128 is kept");
  assert.equal(decoded[7], 0, "transparent stays transparent");
});

test("every size makes a movie of exactly that size, odd widths too", () => {
  for (const [width, height] of [[1, 1], [3, 5], [17, 9], [2, 3], [1919, 8]]) {
    const out = join(dir, `odd-${width}x${height}.mov`);
    const frames = [0, 1].map((i) => pattern(width, height, i));
    const r = run([String(width), String(height), "30", out], Buffer.concat(frames));
    assert.deepEqual([r.status, r.stdout, r.stderr], [0, "2\n", ""], `${width}x${height}`);
    const video = probe(out).streams[0];
    assert.deepEqual(
      [video.codec_name, video.profile, video.width, video.height, video.nb_read_frames],
      ["prores", "4444", width, height, "2"],
      `${width}x${height}`,
    );
    const decoded = decodeRgba(out).subarray(frames[0].length);
    let worst = 0;
    for (let i = 0; i < frames[1].length; i++) worst = Math.max(worst, Math.abs(decoded[i] - frames[1][i]));
    assert.ok(worst <= 3, `${width}x${height}: largest channel error ${worst}`);
  }
});

test("output file is replaced, not appended to", () => {
  const out = join(dir, "replace.mov");
  writeFileSync(out, Buffer.alloc(1 << 20, 1));
  const r = run(["16", "16", "30", out], pattern(16, 16, 0));
  assert.equal(r.status, 0, r.stderr);
  assert.equal(probe(out).streams[0].nb_read_frames, "1");
});

// The encoder's own reason follows the message (FFmpeg's text for a picture too large).
const REFUSED_HUGE = "o writer recusou a trilha de vídeo: Picture size 100000x100000 is invalid\n";

// Hidden temporary files clipforge left in a folder.
const leftovers = (folder) => readdirSync(folder).filter((name) => name.includes(".clipforge-"));

test("a run that fails keeps the file that was there and leaves nothing behind", () => {
  const folder = join(dir, "keep");
  mkdirSync(folder);
  const out = join(folder, "filme.mov");
  const previous = Buffer.from("the user's previous movie");
  const cases = [
    { args: ["32", "16", "25", out], input: Buffer.alloc(0), stderr: "nenhum quadro recebido\n" },
    { args: ["100000", "100000", "25", out], input: pattern(32, 16, 0), stderr: REFUSED_HUGE },
    { args: ["32", "16", "25", folder], input: pattern(32, 16, 0), stderr: "não foi possível criar o arquivo: Is a directory\n" },
  ];
  for (const { args, input, stderr } of cases) {
    writeFileSync(out, previous);
    const r = run(args, input);
    assert.deepEqual([r.status, r.stderr], [1, stderr], args.join(" "));
    assert.deepEqual(readFileSync(out), previous, args.join(" "));
    assert.deepEqual(leftovers(folder), [], args.join(" "));
  }
});

test("a stopped run keeps the previous file; SIGTERM also removes the temporary one", async () => {
  const folder = join(dir, "stopped");
  mkdirSync(folder);
  const out = join(folder, "filme.mov");
  const previous = Buffer.from("the user's previous movie");
  for (const signal of ["SIGTERM", "SIGINT", "SIGKILL"]) {
    writeFileSync(out, previous);
    const child = spawn(clipforge, ["64", "36", "30", out], { stdio: ["pipe", "ignore", "ignore"] });
    child.stdin.write(pattern(64, 36, 0));
    // The temporary file is there once the encoder has started.
    for (let waited = 0; leftovers(folder).length === 0 && waited < 500; waited++) {
      await new Promise((r) => setTimeout(r, 10));
    }
    child.kill(signal);
    const [, ended] = await once(child, "exit");
    assert.equal(ended, signal);
    assert.deepEqual(readFileSync(out), previous, signal);
    const left = leftovers(folder);
    if (signal === "SIGKILL") {
      // Nothing can run on SIGKILL: the partial movie stays, hidden, beside the destination.
      assert.equal(left.length, 1);
      assert.match(left[0], /^\.filme\.mov\.clipforge-/);
      spawnSync("rm", [join(folder, left[0])]);
    } else {
      assert.deepEqual(left, [], signal);
    }
  }
});

// A cancel can arrive while the temporary movie is being created, before the encoder is ready
// to remove it on a signal; it used to end the encoder with the file left behind. The shim
// holds the creation for a while so the signal lands there every time.
test("a signal while the temporary movie is being created still removes it", async () => {
  const folder = join(dir, "signalled-early");
  mkdirSync(folder);
  const out = join(folder, "filme.mov");
  for (const signal of ["SIGTERM", "SIGINT"]) {
    const child = spawn(clipforge, ["64", "36", "30", out], {
      stdio: ["pipe", "ignore", "ignore"],
      env: { ...process.env, LD_PRELOAD: process.env.SLOW_CREATE, SLOW_CREATE_MS: "400" },
    });
    for (let waited = 0; leftovers(folder).length === 0 && waited < 500; waited++) {
      await new Promise((r) => setTimeout(r, 5));
    }
    assert.equal(leftovers(folder).length, 1, "the temporary movie was created");
    child.kill(signal);
    const [, ended] = await once(child, "exit");
    assert.equal(ended, signal);
    assert.deepEqual(leftovers(folder), [], signal);
  }
});

test("a finished movie replaces the destination with the usual permissions; names are plain files", () => {
  const folder = join(dir, "names");
  mkdirSync(folder);
  for (const name of ["pipe:1", "http:x.mov", "-"]) {
    const r = run(["16", "16", "30", name], pattern(16, 16, 0), folder);
    assert.deepEqual([r.status, r.stdout, r.stderr], [0, "1\n", ""], name);
    assert.equal(probe(join(folder, name)).streams[0].codec_name, "prores", name);
    const umask = process.umask();
    assert.equal(statSync(join(folder, name)).mode & 0o777, 0o666 & ~umask, name);
  }
  assert.deepEqual(leftovers(folder), []);
});

test("every frame lasts 1/fps, also at 1000 fps and above", () => {
  const frames = Buffer.concat([0, 1, 2].map((i) => pattern(16, 16, i)));
  for (const fps of [30, 999, 1000, 2400]) {
    const out = join(dir, `rate-${fps}.mov`);
    const r = run(["16", "16", String(fps), out], frames);
    assert.equal(r.status, 0, r.stderr);
    const stream = probe(out).streams[0];
    assert.equal(stream.time_base, `1/${fps}`, String(fps));
    assert.deepEqual([stream.duration_ts, stream.nb_read_frames], [3, "3"], String(fps));
  }
});
