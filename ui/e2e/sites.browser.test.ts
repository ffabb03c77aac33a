// Recorded sites in a real Chromium: a page served on loopback is recorded by the recorder
// program, then decoded through the frame cache, shown on a screen texture and exported.
import { execFile, execFileSync } from "node:child_process";
import { promisify } from "node:util";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer as createHttpServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "./helpers/chromium";
import { blankPage, startDevServer, type TestServer } from "./helpers/server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const BANDS = [
  "#ff0000",
  "#00ff00",
  "#0000ff",
  "#ffff00",
  "#ff00ff",
  "#00ffff",
  "#800000",
  "#008000",
];
const PAGE_BG = "#123456";
const WIDTH = 393;
const HEIGHT = 852;
const SAFE_TOP = 59;

let pages: Server;
let server: TestServer;
let browser: Browser;
let page: Page;
let dir: string;
let recording: string;
let duration: number;

function recorderPath(): string {
  const arch = process.arch === "arm64" ? "aarch64" : "x86_64";
  return resolve(__dirname, `../../shell/binaries/pagereel-${arch}-unknown-linux-gnu`);
}

function longPage(): string {
  const bands = BANDS.map(
    (c, i) => `<div style="height:300px;background:${c};font:40px sans-serif">${i}</div>`,
  ).join("");
  return `<!doctype html><html><body style="margin:0;background:${PAGE_BG}">${bands}</body></html>`;
}

async function listen(s: Server): Promise<number> {
  await new Promise<void>((ok) => s.listen(0, "127.0.0.1", ok));
  const address = s.address();
  if (!address || typeof address === "string") throw new Error("no port");
  return address.port;
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "pravelin-sites-"));
  recording = join(dir, "long.mp4");

  pages = createHttpServer((_req, res) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(longPage());
  });
  const port = await listen(pages);
  const recorder = recorderPath();
  if (!existsSync(recorder)) throw new Error(`recorder not built: ${recorder}`);
  // Asynchronously: the page it records is served from this very process.
  await promisify(execFile)(
    "xvfb-run",
    [
      "-a",
      recorder,
      `http://127.0.0.1:${port}/`,
      String(WIDTH),
      String(HEIGHT),
      "1",
      String(SAFE_TOP),
      recording,
    ],
    { timeout: 120_000 },
  ).catch((e: { stderr?: string }) => {
    throw new Error(`recorder failed: ${e.stderr ?? e}`);
  });
  duration = Number(
    execFileSync("ffprobe", [
      "-v",
      "error",
      "-show_entries",
      "format=duration",
      "-of",
      "csv=p=0",
      recording,
    ])
      .toString()
      .trim(),
  );

  server = await startDevServer({
    // Every dependency of the page module is pre-bundled up front, so nothing reloads mid-test.
    optimizeDeps: { entries: ["e2e/sitesPage.ts"] },
    routes: {
      "/__blank": blankPage("sites"),
      "/__recording.mp4": (_req, res) => {
        res.setHeader("content-type", "video/mp4");
        res.end(readFileSync(recording));
      },
    },
  });
  browser = await launchChromium(["--disable-gpu", "--enable-unsafe-swiftshader"]);
  page = await (await browser.newContext()).newPage();
  await page.goto(`${server.base}/__blank`);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  pages?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

function inPage<T>(name: string, ...args: unknown[]): Promise<T> {
  const list = args.map((a) => JSON.stringify(a) ?? "undefined").join(", ");
  return page.evaluate<T>(`import("/e2e/sitesPage.ts").then((m) => m.${name}(${list}))`);
}

const size = () => [duration, WIDTH + 1, HEIGHT] as const; // 393 is padded to 394

function rgb(hex: string): number[] {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

function expectNear(actual: number[], hex: string, tolerance = 40) {
  const want = rgb(hex);
  const off = actual.map((v, i) => Math.abs(v - want[i]));
  expect(Math.max(...off), `${actual} vs ${hex}`).toBeLessThanOrEqual(tolerance);
}

describe("recorded sites", () => {
  it("decodes 0.5 s once for two requests and serves 0.505 s from the same frame", async () => {
    const r = await inPage<{
      shared: boolean;
      neighbour: boolean;
      time: number;
      afterFirst: number;
      afterSecond: number;
      readers: number[];
    }>("sameKey", ...size());
    expect(r.shared).toBe(true);
    expect(r.neighbour).toBe(true);
    expect(Math.abs(r.time - 0.5)).toBeLessThanOrEqual(1 / 60);
    expect(r.readers).toHaveLength(1);
    expect(r.afterSecond).toBe(r.afterFirst);
    expect(r.afterFirst).toBeLessThanOrEqual(10); // only frames within 0.3 s are kept
  });

  it("shows the frame 0.05 s before the end for siteTime 1.3", async () => {
    const r = await inPage<{ time: number; width: number; height: number }>(
      "clampedEnd",
      ...size(),
    );
    expect(Math.abs(r.time - (duration - 0.05))).toBeLessThanOrEqual(1 / 30);
    expect([r.width, r.height]).toEqual([WIDTH + 1, HEIGHT]);
  });

  it("never closes the frame on screen while scrubbing backwards fast", async () => {
    const r = await inPage<{
      closedOnScreen: number;
      steps: number;
      final: number;
      readers: number[];
    }>("backwardScrub", ...size());
    expect(r.steps).toBeGreaterThan(10);
    expect(r.closedOnScreen).toBe(0);
    expect(r.final).toBeLessThan(0.02);
    // Each backward seek starts 0.3 s before its target.
    expect(r.readers.length).toBeGreaterThan(1);
  });

  it("fails broken recordings with a message instead of hanging", async () => {
    const r = await inPage<Record<string, string>>("brokenRecordings");
    expect(r).toEqual({
      garbage: "A gravação não pôde ser lida",
      notVideo: "A gravação não pôde ser lida",
      // The header survives truncation; the frames do not.
      truncated: "Sem quadro no instante 1.00s",
    });
  });

  it("exports the top of the page first and the bottom last, then gives the live frame back", async () => {
    const r = await inPage<{
      samples: Record<string, number[]>;
      restored: boolean;
      liveChecks: boolean[];
    }>("exportTopAndBottom", ...size());
    // The live screen's one frame was uploaded and judged drawn once.
    expect(r.liveChecks).toEqual([true]);
    expectNear(r.samples.firstSafe, PAGE_BG);
    expectNear(r.samples.firstUpper, BANDS[0]);
    expectNear(r.samples.lastSafe, PAGE_BG);
    expectNear(r.samples.lastLower, BANDS[7]);
    expect(r.restored).toBe(true);
  });

  it("installs a recording as the device's media in one undoable step", async () => {
    const r = await inPage<{
      calls: { command: string; args: Record<string, unknown> }[];
      status: { url: string; busy: boolean; error: string | null };
      label: string;
      media: {
        type: string;
        url: string;
        video: string;
        width: number;
        height: number;
        duration: number;
      };
      siteTime: number;
      untouched: boolean;
      removedStatus: { busy: boolean; error: string | null };
    }>("recordIntoDevice");
    expect(r.calls[0]).toEqual({
      command: "record_site",
      args: {
        url: "https://127.0.0.1:9/long.html",
        width: 393,
        height: 852,
        scale: 1,
        safeTop: 59,
      },
    });
    expect(r.status).toEqual({ url: "https://127.0.0.1:9/long.html", busy: false, error: null });
    expect(r.label).toBe("gravar site");
    expect(r.media).toMatchObject({
      type: "site",
      video: "data:video/mp4;base64,",
      width: 393,
      height: 852,
    });
    expect(Math.abs(r.media.duration - duration)).toBeLessThan(0.1);
    expect(r.siteTime).toBe(0);
    expect(r.untouched).toBe(true);
    expect(r.removedStatus).toMatchObject({ busy: false, error: null });
  });
});
