import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { beginGesture, createBurst, undoable } from "./edits";
import { createEditorStore, type EditorStore } from "./editorStore";
import { createDefaultProject } from "./project";

let store: EditorStore;
const labels = () => store.getState().past.map((e) => e.label);
const fov = () => store.getState().project.camera.fov;
const setFov = (value: number) => () => store.getState().updateCamera({ fov: value });

beforeEach(() => {
  store = createEditorStore(createDefaultProject());
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

/**
 * A machine too busy to keep up: each input waits for a 300 ms frame before it is noted and for
 * another before its change is applied (the way the viewport applies wheel input on the next
 * frame), so the app handles inputs 600 ms apart however fast the user makes them. `times` are
 * the inputs' own times, relative to the start.
 */
function slowLoop(quietMs: number, times: number[]) {
  const burst = createBurst(store, "zoom da câmera", quietMs);
  const start = performance.now();
  times.forEach((t, i) => {
    vi.advanceTimersByTime(300);
    burst.touch(start + t);
    vi.advanceTimersByTime(300);
    burst.apply(setFov(20 + i), start + t);
  });
  return burst;
}

describe("a burst is one step until the user pauses, however slowly its input is handled", () => {
  const notches = (from: number, n: number, gap = 40) =>
    Array.from({ length: n }, (_, i) => from + i * gap);
  it.each([
    ["one wheel gesture", notches(0, 8), 1],
    ["two gestures with a 1 s pause between", [...notches(0, 6), ...notches(1200, 6)], 2],
    ["held arrow keys repeating every 33 ms", notches(0, 20, 33), 1],
    ["a pause just over the quiet time", [0, 40, 40 + 251], 2],
  ])("%s", (_name, times, steps) => {
    // Frames longer than the pause that ends a gesture: grouping by handling time splits here.
    slowLoop(250, times);
    expect(labels()).toEqual(Array(steps).fill("zoom da câmera"));
  });

  it("keeps the redo list when it ends after its step was undone", () => {
    const burst = createBurst(store, "editar valor", 700);
    burst.apply(setFov(30), 0);
    store.getState().undo();
    burst.flush();
    expect(store.getState().future.map((e) => e.label)).toEqual(["editar valor"]);
  });

  it("starts a new step when its step was undone, even within the quiet time", () => {
    const burst = createBurst(store, "editar valor", 700);
    burst.apply(setFov(30), 0);
    store.getState().undo();
    burst.apply(setFov(31), 10);
    expect(labels()).toEqual(["editar valor"]);
    store.getState().undo();
    expect(fov()).toBe(createDefaultProject().camera.fov);
  });
});

describe("a gesture is one step from press to release", () => {
  it("keeps one step through slow frames and a long pause mid-drag", () => {
    const drag = beginGesture(store, "escalar device");
    for (let i = 0; i < 5; i++) {
      vi.advanceTimersByTime(300);
      drag.apply(setFov(20 + i));
    }
    vi.advanceTimersByTime(2000);
    drag.apply(setFov(40));
    drag.end();
    expect(labels()).toEqual(["escalar device"]);
    store.getState().undo();
    expect(fov()).toBe(createDefaultProject().camera.fov);
  });

  it("records nothing for a press that changes nothing", () => {
    const drag = beginGesture(store, "mover device", { atPress: true });
    drag.apply(() => undefined);
    drag.end();
    expect(labels()).toEqual([]);
  });

  it("continues as a new step when undone while still going", () => {
    const drag = beginGesture(store, "mover device");
    drag.apply(setFov(30));
    store.getState().undo();
    drag.apply(setFov(31));
    drag.end();
    expect(labels()).toEqual(["mover device"]);
    expect(store.getState().past[0].project.camera.fov).not.toBe(30);
  });
});

describe("an edit made of edits is one step", () => {
  it.each([
    [
      "undoable inside undoable",
      () => undoable(store, "alinhar device", () => undoable(store, "x", setFov(30))),
    ],
    [
      "undoable inside a burst (the gradient angle field)",
      () => createBurst(store, "fundo", 700).apply(() => undoable(store, "x", setFov(30))),
    ],
    [
      "undoable inside a gesture",
      () => {
        const g = beginGesture(store, "aplicar preset");
        g.apply(() => undoable(store, "x", setFov(30)));
        g.apply(() => undoable(store, "y", setFov(31)));
        g.end();
      },
    ],
  ])("%s", (_name, run) => {
    run();
    expect(labels()).toHaveLength(1);
    expect(labels()[0]).not.toMatch(/^[xy]$/);
    store.getState().undo();
    expect(store.getState().past).toEqual([]);
  });
});
