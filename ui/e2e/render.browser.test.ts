// The live viewport and the frame compositor in a real Chromium rendering with
// SwiftShader, against `vite preview` of the built interface serving the
// generated model library.
import type { Browser, Page } from "playwright-core";
import { launchChromium, WEBGL_ARGS } from "./helpers/chromium";
import { startPreviewServer, type TestServer } from "./helpers/server";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { damagedFiles } from "../model/files/fixtures";
import { parseProjectFile } from "../model/files/format";
import type { FrameRenderer } from "../render/frameRenderer";

const ui = resolve(__dirname, "..");
const hasModels = existsSync(resolve(ui, "../library/models/iphone-17-pro.glb"));

let server: TestServer;
let base: string;
let browser: Browser;

// Playwright gives every launch a fresh, temporary profile.
beforeAll(async () => {
  server = await startPreviewServer();
  base = server.base;
  browser = await launchChromium(WEBGL_ARGS);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

interface Stats {
  width: number;
  height: number;
  /** Pixels with alpha > 16. */
  opaque: number;
  /** Mean colour of those pixels. */
  mean: [number, number, number, number];
  /** Opaque pixels' bounding box. */
  box: { x0: number; y0: number; x1: number; y1: number } | null;
  corners: number[];
  centre: number[];
}

/** Uncaught errors of the shared page, drained after each test: any one fails it. */
const pageErrors: string[] = [];

/**
 * Opens the editor and waits until the default device is drawn. Page-side
 * helpers: `__stats(canvas)` measures a canvas; `__frame(w, h)` renders the
 * current project through a frame renderer and measures it.
 */
async function openEditor(): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 800, height: 560 }, locale: "pt-BR" });
  page.on("pageerror", (e) => pageErrors.push(e.stack ?? e.message));
  page.setDefaultTimeout(180_000);
  await page.goto(`${base}/?test&lite`);
  await page.waitForFunction(() => "__pravelinTest" in window);
  // The application starts on the home screen; these tests want the editor's stage.
  await page.evaluate(() =>
    (
      window as unknown as {
        __pravelinTest: { document: { getState: () => { leaveHome: () => void } } };
      }
    ).__pravelinTest.document
      .getState()
      .leaveHome(),
  );
  await page.evaluate(() => {
    const w = window as unknown as Record<string, unknown>;
    w.__stats = (source: HTMLCanvasElement) => {
      const c = document.createElement("canvas");
      c.width = source.width;
      c.height = source.height;
      const ctx = c.getContext("2d")!;
      ctx.drawImage(source, 0, 0);
      const d = ctx.getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      const sum = [0, 0, 0, 0];
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      for (let y = 0; y < c.height; y++)
        for (let x = 0; x < c.width; x++) {
          const i = (y * c.width + x) * 4;
          if (d[i + 3] <= 16) continue;
          n++;
          for (let k = 0; k < 4; k++) sum[k] += d[i + k];
          x0 = Math.min(x0, x);
          y0 = Math.min(y0, y);
          x1 = Math.max(x1, x);
          y1 = Math.max(y1, y);
        }
      const px = (x: number, y: number) => [
        ...d.slice((y * c.width + x) * 4, (y * c.width + x) * 4 + 4),
      ];
      return {
        width: c.width,
        height: c.height,
        opaque: n,
        mean: sum.map((s) => (n ? s / n : 0)),
        box: n ? { x0, y0, x1, y1 } : null,
        corners: [
          px(0, 0),
          px(c.width - 1, 0),
          px(0, c.height - 1),
          px(c.width - 1, c.height - 1),
        ].map((p) => p[3]),
        centre: px(Math.floor(c.width / 2), Math.floor(c.height / 2)),
      };
    };
    w.__frame = async (width: number, height: number) => {
      const t = w.__pravelinTest as {
        editor: { getState: () => { project: unknown } };
        createFrameRenderer: (p: unknown, w: number, h: number) => FrameRenderer;
      };
      const fr = t.createFrameRenderer(t.editor.getState().project, width, height);
      try {
        await fr.prepareAt(0);
        fr.renderAt(0);
        return (w.__stats as (c: HTMLCanvasElement) => Stats)(fr.canvas);
      } finally {
        fr.dispose();
      }
    };
  });
  // The default device is drawn once its model has loaded and its extent is measured.
  await page.waitForFunction(() => {
    const t = (
      window as unknown as {
        __pravelinTest: {
          registry: { devices: Map<string, unknown>; bounds: Map<string, unknown> };
        };
      }
    ).__pravelinTest;
    const id = [...t.registry.devices.keys()][0];
    return id !== undefined && t.registry.bounds.has(id);
  });
  await page.evaluate(() => {
    const t = (
      window as unknown as { __pravelinTest: { editor: { getState: () => { project: unknown } } } }
    ).__pravelinTest;
    (window as unknown as Record<string, unknown>).__initial = t.editor.getState().project;
  });
  return page;
}

/**
 * Loading models and compiling shaders in software rendering is slow, so the
 * tests share one page and start each case from the default project again.
 */
let opening: Promise<Page> | null = null;
async function editor(): Promise<Page> {
  opening ??= openEditor();
  const shared = await opening;
  await shared.evaluate(() => {
    const w = window as unknown as {
      __initial: unknown;
      __pravelinTest: { editor: { getState: () => { loadProject: (p: unknown) => void } } };
    };
    w.__pravelinTest.editor.getState().loadProject(w.__initial);
  });
  await shared.mouse.up();
  await shared.waitForTimeout(300);
  // Loading the project again loads each screen's picture again: a frame taken before it has
  // arrived shows a dark screen, and the next one the picture.
  await shared.waitForFunction(() => {
    const t = (
      window as unknown as {
        __pravelinTest: {
          editor: { getState: () => { project: { devices: { id: string }[] } } };
          registry: { screens: Map<string, { texture: unknown }> };
        };
      }
    ).__pravelinTest;
    return t.editor
      .getState()
      .project.devices.every((d) => !!t.registry.screens.get(d.id)?.texture);
  });
  return shared;
}

const frame = (page: Page, w = 240, h = 240) =>
  page.evaluate(
    ([w, h]) =>
      (window as unknown as { __frame: (w: number, h: number) => Promise<Stats> }).__frame(w, h),
    [w, h],
  );

/** Edits the first device without recording history. */
const editDevice = (page: Page, patch: Record<string, unknown>) =>
  page.evaluate((patch) => {
    const s = (
      window as unknown as { __pravelinTest: { editor: { getState: () => Record<string, never> } } }
    ).__pravelinTest.editor.getState() as unknown as {
      project: { devices: { id: string }[] };
      updateDevice: (id: string, p: unknown) => void;
    };
    s.updateDevice(s.project.devices[0].id, patch);
  }, patch);

const state = (page: Page) =>
  page.evaluate(() => {
    const s = (
      window as unknown as {
        __pravelinTest: { editor: { getState: () => Record<string, unknown> } };
      }
    ).__pravelinTest.editor.getState() as {
      project: {
        camera: { position: number[] };
        devices: { id: string; position: number[]; scale: number }[];
      };
      selectedId: string | null;
      past: { label: string }[];
    };
    return {
      camera: s.project.camera.position,
      device: s.project.devices[0],
      selectedId: s.selectedId,
      labels: s.past.map((e) => e.label),
    };
  });

function hue(mean: number[]) {
  const [r, g, b] = mean;
  return { r, g, b, spread: Math.max(r, g, b) - Math.min(r, g, b) };
}

describe.skipIf(!hasModels)("scene rendering", () => {
  // The first page load fetches the model and compiles every shader in software.
  beforeAll(() => editor().then(() => undefined), 600_000);
  afterEach(() => {
    expect(pageErrors.splice(0), "uncaught errors in the page").toEqual([]);
  });

  it("draws the default iPhone 17 Pro in orange at the centre with transparent corners", async () => {
    const page = await editor();
    const live = await page.evaluate(() => {
      const w = window as unknown as {
        __stats: (c: HTMLCanvasElement) => Stats;
        __pravelinTest: { registry: { state: { gl: { domElement: HTMLCanvasElement } } } };
      };
      return w.__stats(w.__pravelinTest.registry.state.gl.domElement);
    });
    expect(live.corners).toEqual([0, 0, 0, 0]);
    expect(live.centre[3]).toBeGreaterThan(200);
    const mid = (live.box!.x0 + live.box!.x1) / 2 / live.width;
    expect(Math.abs(mid - 0.5)).toBeLessThan(0.05);
    // Seen from the back the whole body shows its colour.
    await editDevice(page, { rotation: [0, 180, 0] });
    const back = hue((await frame(page)).mean);
    expect(back.r).toBeGreaterThan(back.g + 25);
    expect(back.g).toBeGreaterThan(back.b + 10);

    await editDevice(page, { color: "#2255ff" });
    const blue = hue((await frame(page)).mean);
    expect(blue.b).toBeGreaterThan(blue.r + 25);

    await editDevice(page, { clay: true });
    const clay = hue((await frame(page)).mean);
    expect(clay.spread).toBeLessThan(25);
    await editDevice(page, { clay: false });
    const again = hue((await frame(page)).mean);
    expect(Math.abs(again.b - blue.b)).toBeLessThan(3);
  });

  it("turns for landscape, fades with opacity and follows the lid", async () => {
    const page = await editor();
    const portrait = (await frame(page)).box!;
    await editDevice(page, { orientation: "landscape" });
    const landscape = (await frame(page)).box!;
    expect(portrait.y1 - portrait.y0).toBeGreaterThan(portrait.x1 - portrait.x0);
    expect(landscape.x1 - landscape.x0).toBeGreaterThan(landscape.y1 - landscape.y0);

    await editDevice(page, { orientation: "portrait", media: { type: "none" } });
    const full = await frame(page);
    await editDevice(page, { opacity: 0.5 });
    const half = await frame(page);
    // Layers of a half-transparent device add up, so the drop is less than half.
    expect(half.mean[3]).toBeLessThan(full.mean[3] - 8);
    await editDevice(page, { opacity: 1 });
    expect(Math.abs((await frame(page)).mean[3] - full.mean[3])).toBeLessThan(2);

    await page.evaluate(() => {
      const s = (
        window as unknown as {
          __pravelinTest: {
            editor: {
              getState: () => {
                project: { devices: { id: string }[] };
                switchDeviceModel: (id: string, m: string) => void;
              };
            };
          };
        }
      ).__pravelinTest.editor.getState();
      s.switchDeviceModel(s.project.devices[0].id, "macbook-pro-m3-14-inch");
    });
    await page.waitForFunction(() => {
      const t = (
        window as unknown as {
          __pravelinTest: {
            registry: { devices: Map<string, { getObjectByName: (n: string) => unknown }> };
          };
        }
      ).__pravelinTest;
      return [...t.registry.devices.values()].some((g) => g.getObjectByName("Hinge"));
    }, undefined);
    await editDevice(page, { rotation: [20, 0, 0] });
    const open = await frame(page);
    await editDevice(page, { lidOpen: 0 });
    const closed = await frame(page);
    expect(closed.opaque).toBeLessThan(open.opaque * 0.8);
  });

  it("renders frames of exactly the asked size and gives the live view back", async () => {
    const page = await editor();
    const readLiveView = () =>
      page.evaluate(() => {
        const t = (
          window as unknown as {
            __pravelinTest: {
              registry: {
                exporting: boolean;
                state: { gl: { domElement: HTMLCanvasElement; getPixelRatio: () => number } };
              };
            };
          }
        ).__pravelinTest.registry;
        const gl = t.state.gl;
        return {
          w: gl.domElement.width,
          h: gl.domElement.height,
          ratio: gl.getPixelRatio(),
          css: gl.domElement.style.width,
          display: getComputedStyle(gl.domElement).display,
          exporting: t.exporting,
        };
      });
    const before = await readLiveView();
    const transparent = await frame(page, 320, 180);
    expect([transparent.width, transparent.height]).toEqual([320, 180]);
    expect(transparent.corners).toEqual([0, 0, 0, 0]);
    expect(transparent.centre[3]).toBeGreaterThan(200);

    await page.evaluate(() => {
      const s = (
        window as unknown as {
          __pravelinTest: { editor: { getState: () => { setBackground: (b: unknown) => void } } };
        }
      ).__pravelinTest.editor.getState();
      s.setBackground({ type: "color", color: "#336699" });
    });
    const coloured = await frame(page, 333, 111);
    expect([coloured.width, coloured.height]).toEqual([333, 111]);
    expect(coloured.opaque).toBe(333 * 111);
    expect(coloured.corners).toEqual([255, 255, 255, 255]);

    // A picture that cannot load leaves a cleared background under the device;
    // a device with unusable numbers is drawn where the usable ones put it.
    await page.evaluate(() => {
      const s = (
        window as unknown as {
          __pravelinTest: { editor: { getState: () => { setBackground: (b: unknown) => void } } };
        }
      ).__pravelinTest.editor.getState();
      s.setBackground({
        type: "image",
        src: "data:image/png;base64,bm90IGEgcGljdHVyZQ==",
        blur: 20,
      });
    });
    await editDevice(page, { position: [Number.NaN, 0, 0], rotation: [0, Infinity, 0], scale: -3 });
    const broken = await frame(page, 200, 150);
    expect([broken.width, broken.height]).toEqual([200, 150]);
    expect(broken.corners).toEqual([0, 0, 0, 0]);
    expect(broken.centre[3]).toBeGreaterThan(200);

    // The edits above count as movement: the live view draws at a lower resolution until it
    // has been still for a moment, then at its own again.
    await expect.poll(readLiveView, { timeout: 15_000 }).toEqual(before);
  });

  // Straight alpha at the device's soft edges, the background laid under them, rows top to
  // bottom at an odd size, and a frame read while the next one is drawn: against the plain
  // read through a 2D canvas, byte for byte without a background; over one, the canvas
  // rounds its blend its own way, so edge pixels may differ by 1.
  it("reads frames back as a 2D canvas reads them, while the next frame renders", async () => {
    const page = await editor();
    // The largest difference allowed: a premultiplied 1 over a half-transparent colour becomes
    // 2 once divided by its alpha.
    const cases = [
      { background: { type: "transparent" }, worst: 0 },
      { background: { type: "gradient", from: "#4c6ef5", to: "#c084fc", angle: 135 }, worst: 1 },
      { background: { type: "color", color: "#33669980" }, worst: 2 },
    ];
    for (const mode of ["buffer", "direct"]) {
      for (const { background, worst } of cases) {
        const outcome = await page.evaluate(
          async ([bg, mode]) => {
            const t = (
              window as unknown as {
                __pravelinTest: {
                  editor: { getState: () => { project: Record<string, unknown> } };
                  createFrameRenderer: (p: unknown, w: number, h: number) => FrameRenderer;
                  setReadbackMode: (mode: string | null) => void;
                  registry: { state: { gl: { domElement: HTMLCanvasElement } } };
                };
              }
            ).__pravelinTest;
            // The camera slides sideways over one second, so every frame differs.
            const base = t.editor.getState().project;
            const track = (value: number, at: number) => ({
              id: `k${at}`,
              t: at,
              value,
              easing: { kind: "linear" },
            });
            const project = {
              ...base,
              background: bg,
              duration: 1,
              tracks: [
                ...(base.tracks as unknown[]),
                {
                  id: "slide",
                  targetId: "camera",
                  property: "position.0",
                  enabled: true,
                  keyframes: [track(-0.4, 0), track(0.4, 1)],
                },
              ],
            };
            const w = 321;
            const h = 187;
            const reader = document.createElement("canvas");
            reader.width = w;
            reader.height = h;
            const ctx = reader.getContext("2d", { willReadFrequently: true })!;
            const plainRead = (c: HTMLCanvasElement) => {
              ctx.clearRect(0, 0, w, h);
              ctx.drawImage(c, 0, 0);
              return new Uint8Array(ctx.getImageData(0, 0, w, h).data.buffer);
            };
            t.setReadbackMode(mode);
            const fr = t.createFrameRenderer(project, w, h);
            try {
              const plain: Uint8Array[] = [];
              const fast: Promise<Uint8Array>[] = [];
              for (const time of [0, 1]) {
                await fr.prepareAt(time);
                fr.renderAt(time);
                fast.push(fr.readPixels());
                plain.push(plainRead(fr.canvas));
              }
              const got = await Promise.all(fast);
              let partial = 0;
              for (let i = 3; i < plain[0].length; i += 4)
                if (plain[0][i] > 0 && plain[0][i] < 255) partial++;
              const compare = (a: Uint8Array, b: Uint8Array) => {
                let differing = 0;
                let worst = 0;
                for (let i = 0; i < a.length; i++) {
                  const d = Math.abs(a[i] - b[i]);
                  if (d) differing++;
                  worst = Math.max(worst, d);
                }
                return { differing, worst };
              };
              const diffs = got.map((g, i) => compare(g, plain[i]));
              // A buffer handed back serves a later read, which fills it anew.
              fr.release(got[0]);
              await fr.prepareAt(0);
              fr.renderAt(0);
              const again = await fr.readPixels();
              return {
                lengths: got.map((g) => g.length),
                distinct: got[0].buffer !== got[1].buffer,
                partial,
                framesDiffer: compare(plain[0], plain[1]).differing > 0,
                diffs,
                reused: again.buffer === got[0].buffer,
                againDiff: compare(again, plain[0]),
                // A movie's frames are not shown on the live canvas.
                liveDisplay: getComputedStyle(t.registry.state.gl.domElement).display,
              };
            } finally {
              fr.dispose();
              t.setReadbackMode(null);
            }
          },
          [background, mode] as const,
        );
        const at = `${mode} read-back, background ${background.type}`;
        expect(outcome.lengths, at).toEqual([321 * 187 * 4, 321 * 187 * 4]);
        expect(outcome.distinct, at).toBe(true);
        expect(outcome.framesDiffer, at).toBe(true);
        if (background.type !== "gradient") expect(outcome.partial, at).toBeGreaterThan(0);
        expect(outcome.reused, at).toBe(true);
        expect(outcome.liveDisplay, at).toBe("none");
        for (const d of [...outcome.diffs, outcome.againDiff]) {
          expect(d.worst, at).toBeLessThanOrEqual(worst);
          // Bytes of edge pixels only: a small part of the frame.
          expect(d.differing, at).toBeLessThan(321 * 187 * 4 * 0.02);
        }
      }
    }
  });

  it("selects on click, orbits on a 10 px drag and moves a device with one undo step", async () => {
    const page = await editor();
    const canvas = (await page.locator("[data-testid=stage] canvas").boundingBox())!;
    const cx = canvas.x + canvas.width / 2;
    const cy = canvas.y + canvas.height / 2;
    const start = await state(page);

    await page.mouse.click(cx, cy);
    expect((await state(page)).selectedId).toBe(start.device.id);
    await page.mouse.click(canvas.x + 20, canvas.y + 20);
    expect((await state(page)).selectedId).toBeNull();

    // A 3 px wobble does nothing; 10 px orbits, one step.
    await page.mouse.move(canvas.x + 40, canvas.y + 40);
    await page.mouse.down();
    await page.mouse.move(canvas.x + 43, canvas.y + 40);
    await page.mouse.up();
    expect((await state(page)).camera).toEqual(start.camera);
    await page.mouse.down();
    await page.mouse.move(canvas.x + 46, canvas.y + 40, { steps: 3 });
    await page.mouse.move(canvas.x + 50, canvas.y + 40, { steps: 3 });
    await page.mouse.up();
    const orbited = await state(page);
    expect(orbited.camera).not.toEqual(start.camera);
    expect(orbited.labels).toEqual(["girar câmera"]);

    await page.evaluate(() =>
      (
        window as unknown as {
          __pravelinTest: { editor: { getState: () => { undo: () => void } } };
        }
      ).__pravelinTest.editor
        .getState()
        .undo(),
    );
    await page.waitForTimeout(200);
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 60, cy + 10, { steps: 6 });
    await page.mouse.move(cx + 120, cy + 10, { steps: 6 });
    await page.mouse.up();
    const moved = await state(page);
    expect(moved.device.position[0]).toBeGreaterThan(1);
    expect(moved.labels.filter((l) => l === "mover device")).toHaveLength(1);
    await page.evaluate(() =>
      (
        window as unknown as {
          __pravelinTest: { editor: { getState: () => { undo: () => void } } };
        }
      ).__pravelinTest.editor
        .getState()
        .undo(),
    );
    expect((await state(page)).device.position).toEqual(start.device.position);
  });

  it("pans with Space held and groups a continuous scroll into one step", async () => {
    const page = await editor();
    const canvas = (await page.locator("[data-testid=stage] canvas").boundingBox())!;
    const cx = canvas.x + canvas.width / 2;
    const cy = canvas.y + canvas.height / 2;
    const start = await state(page);

    await page.keyboard.down("Space");
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 40, cy, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up("Space");
    const panned = await state(page);
    expect(panned.device.position).toEqual(start.device.position);
    expect(panned.camera[0]).toBeLessThan(start.camera[0]);
    expect(panned.labels).toEqual(["mover câmera"]);

    // Two gestures of four quick wheel events each, the second with Ctrl held; sent
    // from the page so software rendering cannot stretch them past 400 ms apart.
    const gesture = (ctrlKey: boolean, deltaY: number) =>
      page.evaluate(
        ([ctrlKey, deltaY]) => {
          const stage = document.querySelector("[data-testid=stage]")!;
          for (let i = 0; i < 4; i++)
            stage.dispatchEvent(
              new WheelEvent("wheel", {
                deltaY: deltaY as number,
                ctrlKey: ctrlKey as boolean,
                cancelable: true,
              }),
            );
        },
        [ctrlKey, deltaY],
      );
    await page.waitForTimeout(500);
    await gesture(false, 30);
    await page.waitForTimeout(600);
    await gesture(true, -40);
    await page.waitForTimeout(600);
    const scrolled = await state(page);
    expect(scrolled.labels).toEqual(["mover câmera", "mover câmera", "zoom da câmera"]);
    expect(scrolled.camera[2]).toBeLessThan(panned.camera[2]);
  });

  it("stops gizmo scaling at 0.05 and 20", async () => {
    const page = await editor();
    // From far away the device is small, so its corner is near the centre of the frame.
    await page.evaluate(() => {
      const s = (
        window as unknown as {
          __pravelinTest: {
            editor: {
              getState: () => {
                project: { devices: { id: string }[] };
                updateDevice: (id: string, p: unknown) => void;
                updateCamera: (p: unknown) => void;
                select: (id: string) => void;
              };
            };
          };
        }
      ).__pravelinTest.editor.getState();
      s.updateCamera({ position: [0, 0, 600] });
      s.updateDevice(s.project.devices[0].id, { scale: 10 });
      s.select(s.project.devices[0].id);
    });
    await page.waitForTimeout(500);
    const canvas = (await page.locator("[data-testid=stage] canvas").boundingBox())!;
    const corner = await page.evaluate(() => {
      const t = (
        window as unknown as {
          __pravelinTest: {
            registry: {
              devices: Map<string, { matrixWorld: unknown }>;
              state: { camera: unknown };
            };
            deviceLocalBox: (g: unknown) => {
              max: {
                clone: () => {
                  applyMatrix4: (m: unknown) => {
                    project: (c: unknown) => { x: number; y: number };
                  };
                };
              };
            };
          };
        }
      ).__pravelinTest;
      const g = [...t.registry.devices.values()][0];
      const p = t
        .deviceLocalBox(g)
        .max.clone()
        .applyMatrix4(g.matrixWorld)
        .project(t.registry.state.camera);
      return { x: (p.x + 1) / 2, y: (1 - p.y) / 2 };
    });
    const px = canvas.x + corner.x * canvas.width;
    const py = canvas.y + corner.y * canvas.height;
    const cx = canvas.x + canvas.width / 2;
    const cy = canvas.y + canvas.height / 2;
    await page.mouse.move(px, py);
    await page.mouse.down();
    await page.mouse.move(cx + (px - cx) * 3, cy + (py - cy) * 3, { steps: 5 });
    expect((await state(page)).device.scale).toBe(20);
    await page.mouse.move(cx, cy, { steps: 5 });
    expect((await state(page)).device.scale).toBe(0.05);
    await page.mouse.up();
    expect((await state(page)).labels).toEqual(["escalar device"]);
  });

  it("draws a frame of every damaged file that opens", async () => {
    const page = await editor();
    const errors: string[] = [];
    const onError = (e: Error) => errors.push(e.message);
    page.on("pageerror", onError);
    try {
      for (const file of damagedFiles().filter((f) => f.opens)) {
        const project = parseProjectFile(file.text);
        const drawn = await page.evaluate(async (p) => {
          const w = window as unknown as {
            __stats: (c: HTMLCanvasElement) => Stats;
            __pravelinTest: {
              editor: { getState: () => { loadProject: (p: unknown) => void } };
              registry: { bounds: Map<string, unknown> };
              createFrameRenderer: (p: unknown, w: number, h: number) => FrameRenderer;
            };
          };
          const t = w.__pravelinTest;
          t.editor.getState().loadProject(p);
          const id = p.devices[0].id;
          while (!t.registry.bounds.has(id)) {
            await new Promise((r) => setTimeout(r, 50));
          }
          const fr = t.createFrameRenderer(p, 160, 120);
          try {
            // Halfway through the keys, so easings shape the frame.
            await fr.prepareAt(0.5);
            fr.renderAt(0.5);
            return w.__stats(fr.canvas);
          } catch (e) {
            return String(e);
          } finally {
            fr.dispose();
          }
        }, project);
        expect(typeof drawn === "string" ? drawn : null, file.name).toBeNull();
        const stats = drawn as Stats;
        expect([stats.width, stats.height], file.name).toEqual([160, 120]);
        expect(stats.opaque, file.name).toBeGreaterThan(0);
        expect(stats.mean.every(Number.isFinite), file.name).toBe(true);
        expect(errors, file.name).toEqual([]);
      }
    } finally {
      page.off("pageerror", onError);
    }
  });

  it("leaves the selected device's gizmo out of exported frames", async () => {
    const page = await editor();
    const plain = await frame(page, 320, 180);
    // The gizmo belongs to the live view: selecting the device leaves the frame as it was.
    await page.evaluate(() => {
      const s = (
        window as unknown as {
          __pravelinTest: {
            editor: {
              getState: () => {
                project: { devices: { id: string }[] };
                select: (id: string) => void;
              };
            };
          };
        }
      ).__pravelinTest.editor.getState();
      s.select(s.project.devices[0].id);
    });
    await page.waitForTimeout(500);
    expect(await frame(page, 320, 180)).toEqual(plain);
  });
});
