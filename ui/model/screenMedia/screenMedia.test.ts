import { describe, expect, it } from "vitest";
import { createEditorStore } from "../editorStore";
import { createDefaultProject } from "../project";
import { evaluateProject } from "../animation";
import { getDeviceModel } from "../catalog";
import {
  checkSiteAddress,
  clampPan,
  cropEncoding,
  cropViewport,
  draggedScroll,
  imagePlacement,
  imageTooLarge,
  panLimits,
  animateSiteScroll,
  scrollStep,
  sourceRect,
  wheelZoom,
  ADDRESS_INVALID,
  ADDRESS_NEEDS_HTTP,
  IMAGE_TOO_LARGE,
  IMAGE_UNREADABLE,
  NOT_AN_IMAGE,
} from "./index";
import { englishDictionary } from "../i18n";

describe("crop geometry", () => {
  it.each([
    ["portrait phone", 1206 / 2619, { width: 400 * (1206 / 2619), height: 400 }],
    ["landscape laptop", 2880 / 1864, { width: 340, height: 340 / (2880 / 1864) }],
    ["square", 1, { width: 340, height: 340 }],
    // 340 / 0.85 = 400 exactly: still the 340 px wide box.
    ["just fits", 0.85, { width: 340, height: 400 }],
  ])("viewport for a %s screen", (_name, aspect, expected) => {
    const v = cropViewport(aspect);
    expect(v.width).toBeCloseTo(expected.width, 6);
    expect(v.height).toBeCloseTo(expected.height, 6);
  });

  const landscape = { width: 340, height: 200 };
  const tall = { width: 1000, height: 3000 };
  const wide = { width: 4000, height: 1000 };
  it.each([
    // A tall picture on a landscape screen covers the width: it pans only vertically at zoom 1.
    ["tall on landscape, zoom 1", landscape, tall, 1, { x: 0, y: (3000 * 0.34 - 200) / 2 }],
    ["wide on landscape, zoom 1", landscape, wide, 1, { x: (4000 * 0.2 - 340) / 2, y: 0 }],
    ["tall on landscape, zoom 2", landscape, tall, 2, { x: 170, y: (3000 * 0.68 - 200) / 2 }],
    ["same aspect, zoom 1", landscape, { width: 680, height: 400 }, 1, { x: 0, y: 0 }],
  ])("pan limits: %s", (_name, view, image, zoom, limits) => {
    const got = panLimits(view, image, zoom);
    expect(got.x).toBeCloseTo(limits.x, 6);
    expect(got.y).toBeCloseTo(limits.y, 6);
    const pushed = clampPan(view, image, zoom, { x: 1e6, y: -1e6 });
    expect(pushed.x).toBeCloseTo(limits.x, 6);
    expect(pushed.y).toBeCloseTo(-limits.y, 6);
  });

  it("maps the viewport to the picture's pixels, always inside it", () => {
    const view = { width: 340, height: 200 };
    const image = { width: 1000, height: 3000 };
    // Centred at zoom 1: the full width, a band in the middle.
    const centred = sourceRect(view, image, 1, { x: 0, y: 0 });
    expect(centred.left).toBeCloseTo(0, 9);
    expect(centred.width).toBeCloseTo(1000, 9);
    expect(centred.height).toBeCloseTo(200 / 0.34, 9);
    expect(centred.top).toBeCloseTo(1500 - 200 / 0.34 / 2, 9);
    // Panned to the top at zoom 2: the upper middle quarter of the width.
    const limit = panLimits(view, image, 2);
    const rect = sourceRect(view, image, 2, { x: 0, y: limit.y });
    expect(rect.left).toBeCloseTo(250, 6);
    expect(rect.top).toBeCloseTo(0, 6);
    expect(rect.width).toBeCloseTo(500, 6);
    // Every clamped pan at every zoom stays within the picture.
    for (const zoom of [1, 1.37, 2.5, 5]) {
      for (const pan of [
        { x: 1e4, y: 1e4 },
        { x: -1e4, y: -1e4 },
        { x: 3, y: -7 },
      ]) {
        const r = sourceRect(view, image, zoom, clampPan(view, image, zoom, pan));
        expect(r.left).toBeGreaterThanOrEqual(-1e-9);
        expect(r.top).toBeGreaterThanOrEqual(-1e-9);
        expect(r.left + r.width).toBeLessThanOrEqual(image.width + 1e-9);
        expect(r.top + r.height).toBeLessThanOrEqual(image.height + 1e-9);
      }
    }
    const placed = imagePlacement(view, image, 1, { x: 0, y: 0 });
    expect(placed.width).toBeCloseTo(340, 6);
  });

  it.each([
    [1, -100, 1.2],
    [1, 100, 1],
    [4.9, -500, 5],
    [2, Number.NaN, 1],
  ])("wheel zoom from %d by deltaY %d gives %d", (zoom, deltaY, expected) => {
    expect(wheelZoom(zoom, deltaY)).toBeCloseTo(expected, 9);
  });
});

describe("crop encoding", () => {
  const pixels = (alphas: number[]) => alphas.flatMap((a) => [10, 20, 30, a]);
  it.each([
    ["fully opaque", pixels([255, 255, 255, 255]), "image/jpeg"],
    ["one pixel slightly see-through", pixels([255, 255, 254, 255]), "image/png"],
    ["fully transparent", pixels([0, 0, 0, 0]), "image/png"],
    ["no 2D context to look with", null, "image/png"],
  ])("%s → %s", (_name, rgba, type) => {
    const encoding = cropEncoding(rgba);
    expect(encoding.type).toBe(type);
    if (encoding.type === "image/jpeg") expect(encoding.quality).toBe(0.92);
  });

  it.each([
    [12000, 9000, true],
    [8000, 6000, false],
    [20000, 100, true],
    [1206, 2619, false],
  ])("a %i × %i picture is too large: %s", (w, h, expected) => {
    expect(imageTooLarge(w, h)).toBe(expected);
  });
});

describe("site scroll", () => {
  it.each([
    // iPhone 17 Pro: 2622 px / 3 = 874 points; a 10 s recording.
    ["iphone-17-pro", 10, 874 / 250 / 10],
    ["macbook-air-m1", 4, 1600 / 2 / 250 / 4],
    ["iphone-17-pro", 0, 0],
  ])("step of %s over a %d s recording", (id, duration, expected) => {
    expect(scrollStep(getDeviceModel(id), duration)).toBeCloseTo(expected, 12);
  });

  it.each([
    ["up a whole preview", 0.2, 300, 100, 200, 0.1, 0.3],
    ["down half a preview", 0.2, 100, 200, 200, 0.1, 0.15],
    ["past the end", 0.95, 300, 0, 100, 0.4, 1],
    ["past the start", 0.05, 0, 300, 100, 0.4, 0],
    ["a preview with no height", 0.4, 0, 300, 0, 0.4, 0.4],
  ])("dragging %s", (_name, atPress, pressY, pointerY, height, step, expected) => {
    expect(draggedScroll(atPress, pressY, pointerY, height, step)).toBeCloseTo(expected, 12);
  });

  it("animating the scroll on a 2 s project keys 0 at 0 s and 1 at 2 s", () => {
    const project = createDefaultProject();
    project.duration = 2;
    const store = createEditorStore(project);
    const id = project.devices[0].id;
    const easing = { kind: "easeOut" as const };
    store.getState().setPlayhead(1.2);
    store.getState().updateDevice(id, { siteTime: 0.6 });
    animateSiteScroll(store, id, easing);
    const state = store.getState();
    const track = state.project.tracks.find((tr) => tr.targetId === id);
    expect(track?.property).toBe("siteTime");
    expect(track?.keyframes.map((k) => [k.t, k.value, k.easing.kind])).toEqual([
      [0, 0, "easeOut"],
      [2, 1, "easeOut"],
    ]);
    expect(state.project.devices[0].siteTime).toBe(0);
    expect(state.project.duration).toBe(2);
    expect(state.past.at(-1)?.label).toBe("animar rolagem");
    expect(evaluateProject(state.project, 2).devices[0].siteTime).toBe(1);

    // Again, with the track in place and the playhead mid-way: still two keys, nothing at 1.2 s.
    animateSiteScroll(store, id, { kind: "linear" });
    const again = store.getState().project.tracks.find((tr) => tr.targetId === id);
    expect(again?.keyframes.map((k) => [k.t, k.value, k.easing.kind])).toEqual([
      [0, 0, "linear"],
      [2, 1, "linear"],
    ]);
  });
});

describe("site address", () => {
  it.each([
    ["exemplo.com", { url: "https://exemplo.com" }],
    ["  http://127.0.0.1:8080/page  ", { url: "http://127.0.0.1:8080/page" }],
    ["HTTPS://Example.com", { url: "HTTPS://Example.com" }],
    ["localhost:8080/x", { url: "https://localhost:8080/x" }],
    ["ftp://example.com", { error: ADDRESS_NEEDS_HTTP }],
    ["javascript:alert(1)", { error: ADDRESS_NEEDS_HTTP }],
    ["file:///etc/passwd", { error: ADDRESS_NEEDS_HTTP }],
    ["https://", { error: ADDRESS_INVALID }],
    ["exa mple com", { error: ADDRESS_INVALID }],
    ["   ", null],
  ])("%j", (typed, expected) => {
    expect(checkSiteAddress(typed)).toEqual(expected);
  });
});

describe("screen media texts", () => {
  it("are all in the English dictionary", () => {
    const texts = [
      NOT_AN_IMAGE,
      IMAGE_UNREADABLE,
      IMAGE_TOO_LARGE,
      ADDRESS_INVALID,
      ADDRESS_NEEDS_HTTP,
    ];
    expect(texts.filter((t) => !englishDictionary.has(t))).toEqual([]);
  });
});
