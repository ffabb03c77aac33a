// The export writers in a real Chromium: each in-memory writer runs on a small animated
// picture, and the files are decoded back with ffprobe/ffmpeg to check what they hold.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { unzipSync } from "fflate";
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "./helpers/chromium";
import { blankPage, startDevServer, type TestServer } from "./helpers/server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FRAMES_IN_FLIGHT } from "../export/frameQueue";

let server: TestServer;
let base: string;
let browser: Browser;
let page: Page;
let dir: string;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "pravelin-export-"));
  server = await startDevServer({
    optimizeDeps: {
      noDiscovery: true,
      include: ["react", "zustand", "zustand/middleware/immer", "immer"],
    },
    routes: { "/__blank": blankPage("export") },
  });
  base = server.base;
  browser = await launchChromium();
  page = await (await browser.newContext()).newPage();
  await page.goto(`${base}/__blank`);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/** Calls one of the scenario functions of helpers/exportPage.ts inside the page. */
function inPage<T>(name: string, ...args: unknown[]): Promise<T> {
  const list = args.map((a) => JSON.stringify(a) ?? "undefined").join(", ");
  return page.evaluate<T>(`import("/e2e/helpers/exportPage.ts").then((m) => m.${name}(${list}))`);
}

/** Runs a writer in the page on a 64 × 48 picture and brings the file's bytes back. */
async function runWriter(format: string, frames: number, fps = 24) {
  const answer = await inPage<{ b64: string; filename: string; mimeType: string; calls: string[] }>(
    "runWriter",
    format,
    frames,
    fps,
  );
  const path = join(dir, answer.filename);
  writeFileSync(path, Buffer.from(answer.b64, "base64"));
  return { ...answer, path };
}

function probe(path: string) {
  const out = execFileSync("ffprobe", [
    "-v",
    "error",
    "-count_frames",
    "-select_streams",
    "v:0",
    "-show_entries",
    "stream=codec_name,width,height,nb_read_frames,profile:stream_tags",
    "-of",
    "json",
    path,
  ]);
  return JSON.parse(out.toString()).streams[0];
}

/** Decodes one frame to raw RGBA (with libvpx for VP9, which reads the alpha stream). */
function decodeRgba(path: string, frame: number, vp9: boolean): Buffer {
  return execFileSync("ffmpeg", [
    "-v",
    "error",
    ...(vp9 ? ["-c:v", "libvpx-vp9"] : []),
    "-i",
    path,
    "-vf",
    `select=eq(n\\,${frame})`,
    "-frames:v",
    "1",
    "-f",
    "rawvideo",
    "-pix_fmt",
    "rgba",
    "-",
  ]);
}

const alphaAt = (rgba: Buffer, x: number, y: number) => rgba[(y * 64 + x) * 4 + 3];

describe("in-memory writers", () => {
  it("writes an H.264 MP4 with its index first and one frame per time", async () => {
    const result = await runWriter("mp4", 12);
    expect(result).toMatchObject({ filename: "Demo.mp4", mimeType: "video/mp4" });
    expect(probe(result.path)).toMatchObject({
      codec_name: "h264",
      profile: "High",
      width: 64,
      height: 48,
      nb_read_frames: "12",
    });
    const bytes = Buffer.from(result.b64, "base64");
    expect(bytes.indexOf("moov")).toBeLessThan(bytes.indexOf("mdat"));
    // Every frame was prepared and then rendered, in order, one at a time.
    expect(result.calls.slice(0, 4)).toEqual([
      "prepare 0.0000",
      "render 0.0000",
      "prepare 0.0417",
      "render 0.0417",
    ]);
  });

  it("writes a VP9 WebM that keeps alpha", async () => {
    const result = await runWriter("webm-alpha", 12);
    expect(result).toMatchObject({ filename: "Demo.webm", mimeType: "video/webm" });
    const stream = probe(result.path);
    expect(stream).toMatchObject({
      codec_name: "vp9",
      width: 64,
      height: 48,
      nb_read_frames: "12",
    });
    expect(stream.tags?.alpha_mode ?? stream.tags?.ALPHA_MODE).toBe("1");
    const rgba = decodeRgba(result.path, 0, true);
    expect(alphaAt(rgba, 2, 2)).toBeLessThan(10);
    expect(alphaAt(rgba, 60, 24)).toBeGreaterThan(40);
    expect(alphaAt(rgba, 60, 24)).toBeLessThan(90);
    expect(alphaAt(rgba, 8, 24)).toBeGreaterThan(245);
  });

  it("packs PNG frames into a ZIP of stored entries named by frame", async () => {
    const result = await runWriter("png-sequence", 10);
    expect(result).toMatchObject({ filename: "Demo.zip", mimeType: "application/zip" });
    const zip = new Uint8Array(Buffer.from(result.b64, "base64"));
    const entries = unzipSync(zip);
    expect(Object.keys(entries)).toEqual(Array.from({ length: 10 }, (_, i) => `Demo_0${i}.png`));
    // Local file headers: compression method 0 (stored) for every entry.
    const view = Buffer.from(zip);
    let at = 0;
    let stored = 0;
    while ((at = view.indexOf("PK\x03\x04", at, "binary")) >= 0) {
      expect(view.readUInt16LE(at + 8)).toBe(0);
      stored++;
      at += 4;
    }
    expect(stored).toBe(10);
    const png = join(dir, "frame.png");
    writeFileSync(png, entries["Demo_05.png"]);
    expect(probe(png)).toMatchObject({ codec_name: "png", width: 64, height: 48 });

    const single = await runWriter("png-sequence", 1);
    expect(Object.keys(unzipSync(new Uint8Array(Buffer.from(single.b64, "base64"))))).toEqual([
      "Demo_0.png",
    ]);
  });

  it("writes stills: PNG with alpha, JPEG over black", async () => {
    const stills = await inPage<{ filename: string; mimeType: string; b64: string }[]>("stills");
    const [png, jpeg] = stills;
    expect([png.filename, png.mimeType, jpeg.filename, jpeg.mimeType]).toEqual([
      "Demo.png",
      "image/png",
      "Demo.jpg",
      "image/jpeg",
    ]);
    for (const still of [png, jpeg]) {
      const path = join(dir, still.filename);
      writeFileSync(path, Buffer.from(still.b64, "base64"));
      const rgba = execFileSync("ffmpeg", [
        "-v",
        "error",
        "-i",
        path,
        "-f",
        "rawvideo",
        "-pix_fmt",
        "rgba",
        "-",
      ]);
      const corner = [...rgba.subarray(0, 4)];
      expect(corner).toEqual(
        still === png
          ? [0, 0, 0, 0]
          : [expect.any(Number), expect.any(Number), expect.any(Number), 255],
      );
      if (still === jpeg) expect(Math.max(...corner.slice(0, 3))).toBeLessThan(8);
    }
  });
});

describe("cancelling and failures", () => {
  it("stops between frames and hands back nothing", async () => {
    const outcome = await inPage<Record<string, string>>("cancelAfterThree");
    for (const format of ["mp4", "webm-alpha"]) {
      expect(outcome[format]).toBe("AbortError: Exportação cancelada after 3 frames");
    }
    // PNG frames are encoded in flight, on workers: the renderer was at most as many frames
    // ahead as the queue holds to keep them busy.
    const inFlight = Number(outcome.pngFramesInFlight);
    expect(inFlight).toBeGreaterThanOrEqual(FRAMES_IN_FLIGHT);
    expect(outcome["png-sequence"]).toBe(
      `AbortError: Exportação cancelada after ${3 + inFlight} frames`,
    );
  });

  it("streams ProRes frames to the shell, aborts when cancelled and passes shell errors on", async () => {
    type Run = { outcome: string; progress: number[]; calls: string[] };
    const outcome = {
      whole: await inPage<Run>("proresRun", {}),
      cancelled: await inPage<Run>("proresRun", {}, 2),
      failing: await inPage<Run>("proresRun", { failFrame: 1 }),
    };
    const frame = "prores_frame 12288";
    expect(outcome.whole.outcome).toBe("finished");
    expect(outcome.whole.calls).toEqual(["prores_begin", ...Array(6).fill(frame), "prores_finish"]);
    expect(outcome.whole.progress).toEqual([1, 2, 3, 4, 5, 6]);
    expect(outcome.cancelled).toMatchObject({
      outcome: "AbortError: Exportação cancelada",
      calls: ["prores_begin", frame, frame, "prores_abort"],
    });
    expect(outcome.failing).toMatchObject({
      outcome: "quadro com 12 bytes; esperados 12288",
      calls: ["prores_begin", frame, frame, "prores_abort"],
    });
  });

  it("runs the store end to end: destination written, middle frame kept, renderer disposed", async () => {
    const state = await inPage<Record<string, unknown> & { size: number }>("storeRun");
    expect(state).toMatchObject({
      done: "Salvo em /saida/Demo.zip",
      donePath: "/saida/Demo.zip",
      preview: "data:image/png;base64,",
      running: false,
      written: ["/saida/Demo.zip"],
      // The middle frame of 6 (index 3) is drawn after the last one.
      lastCalls: ["prepare 0.1250", "render 0.1250", "dispose"],
      imageError: "Cancelado",
      disposed: [1, 1],
    });
    expect(state.size).toBeGreaterThan(1000);
  });
});
