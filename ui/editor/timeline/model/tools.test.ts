import { describe, expect, it } from "vitest";
import { createEditorStore } from "../../../model/editorStore";
import { device, key, project, track } from "../../../model/testing/builders";
import { createTimelineView } from "./view";
import { flattenRows, layoutRows } from "./rows";
import { createLaneTool, type LanePress, type LaneToolContext } from "./tools";
import type { Marquee } from "./marquee";

// One device with position keys at 0, 0.5 and 1 s, at 450 px a second and 30 frames a second.
// Lines: 0 camera, 1 light, 2 the device (its range bar spans 0–1 s), 3 position, 4 rotation,
// 5 scale, 6 opacity.
const PPS = 450;
const FPS = 30;
const LEFT = 26;
const x = (t: number) => LEFT + t * PPS;
const y = (line: number) => line * 28 + 14;
const P = 3;

function setup() {
  const dev = device();
  const store = createEditorStore(
    project({
      devices: [dev],
      fps: FPS,
      tracks: [track(dev.id, "position.0", [key(0, 0), key(0.5, 1), key(1, 2)])],
    }),
  );
  store.getState().select(dev.id);
  const view = createTimelineView();
  const seen = { activated: [] as string[], marquee: null as Marquee | null, cursor: "" };
  const ctx: LaneToolContext = {
    store,
    layout: () => ({
      lines: flattenRows(layoutRows(store.getState().project, view.getState(), dev.id)),
      pps: PPS,
      fps: FPS,
    }),
    activate: (lane) => seen.activated.push(lane ? (lane.groupId ?? lane.rowId) : "none"),
    showMarquee: (rect) => (seen.marquee = rect),
    setCursor: (kind) => (seen.cursor = kind ?? ""),
  };
  const tool = createLaneTool(ctx);
  const keyTimes = () => store.getState().project.tracks[0].keyframes.map((k) => +k.t.toFixed(4));
  const labels = () => store.getState().past.map((e) => e.label);
  const drag = (
    press: Partial<LanePress> & { x: number; y: number },
    to: { x: number; y: number }[],
  ) => {
    const taken = tool.onPointerDown({ modifier: false, onRangeBar: false, ...press });
    if (taken) tool.onDragStart();
    for (const p of to) tool.onPointerMove({ ...p, dx: p.x - press.x });
    if (taken) tool.onPointerUp();
    return taken;
  };
  return { dev, store, tool, seen, keyTimes, labels, drag };
}

describe("lane press tools", () => {
  it("moves the pressed key by whole frames, in one step", () => {
    const s = setup();
    // 20 px at 450 px/s is 1.33 frames: one frame.
    expect(
      s.drag({ x: x(0.5), y: y(P) }, [
        { x: x(0.5) + 7, y: y(P) },
        { x: x(0.5) + 20, y: y(P) },
      ]),
    ).toBe(true);
    expect(s.keyTimes()).toEqual([0, +(0.5 + 1 / FPS).toFixed(4), 1]);
    expect(s.labels()).toEqual(["mover keyframes"]);
    expect(s.store.getState().playhead).toBe(0);
    expect(s.seen.cursor).toBe("");
  });

  it("moves the playhead to a key pressed and released in place, keeping the step", () => {
    const s = setup();
    s.drag({ x: x(1), y: y(P) }, [{ x: x(1) + 2, y: y(P) }]);
    expect(s.keyTimes()).toEqual([0, 0.5, 1]);
    expect(s.store.getState().playhead).toBe(1);
    expect(s.labels()).toEqual(["mover keyframes"]);
  });

  it("adds keys to the selection with a modifier and moves them together", () => {
    const s = setup();
    s.drag({ x: x(0), y: y(P) }, []);
    s.drag({ x: x(0.5), y: y(P), modifier: true }, [{ x: x(0.5) + 45, y: y(P) }]);
    expect(s.store.getState().selection.map((r) => r.t)).toHaveLength(2);
    expect(s.keyTimes()).toEqual([0.1, 0.6, 1]);
  });

  it.each([
    ["the middle shifts the animation", x(0.5), x(0.5) + 45, [0.1, 0.6, 1.1], "mover animação"],
    ["the end stretches it", x(1) - 2, x(2), [0, 1, 2], "redimensionar animação"],
    ["the start stretches it", x(0) + 2, x(0.5), [0.5, 0.75, 1], "redimensionar animação"],
  ])("on the range bar, %s", (_, from, to, times, label) => {
    const s = setup();
    s.drag({ x: from, y: y(2), onRangeBar: true }, [{ x: to, y: y(2) }]);
    expect(s.keyTimes()).toEqual(times);
    expect(s.labels()).toEqual([label]);
    expect(s.seen.activated).toEqual([s.dev.id]);
  });

  it("selects the keys a marquee covers and clears them with a click", () => {
    const s = setup();
    s.drag({ x: x(0.4), y: y(2) + 12 }, [{ x: x(1) + 10, y: y(P) + 10 }]);
    expect(s.store.getState().selection.map((r) => r.t)).toEqual([0.5, 1]);
    expect(s.seen.marquee).toBeNull();
    // A click with no modifier on empty lane space: nothing stays selected.
    s.drag({ x: x(0.2), y: y(5) }, [{ x: x(0.2) + 1, y: y(5) }]);
    expect(s.store.getState().selection).toEqual([]);
    expect(s.labels()).toEqual([]);
  });

  it("below every lane, a press also drops the active lane and object", () => {
    const s = setup();
    s.drag({ x: x(0.2), y: y(40) }, []);
    expect(s.seen.activated).toEqual(["none"]);
  });

  it("toggles the easing target from its button without starting a drag", () => {
    const s = setup();
    // The easing button sits centred on the segment, above its line.
    const at = { x: (x(0) + x(0.5)) / 2, y: P * 28 + 7.5 };
    expect(s.drag(at, [])).toBe(false);
    expect(s.store.getState().easingTarget).toMatchObject({ groupId: "position", t: 0 });
    expect(s.drag(at, [])).toBe(false);
    expect(s.store.getState().easingTarget).toBeNull();
    expect(s.tool.phase).toBe("idle");
  });

  it("keeps what a cancelled key drag moved, as one step", () => {
    const s = setup();
    s.tool.onPointerDown({ x: x(0), y: y(P), modifier: false, onRangeBar: false });
    s.tool.onDragStart();
    s.tool.onPointerMove({ x: x(0) + 45, y: y(P), dx: 45 });
    s.tool.onCancel();
    expect(s.keyTimes()).toEqual([0.1, 0.5, 1]);
    expect(s.labels()).toEqual(["mover keyframes"]);
    expect(s.seen.cursor).toBe("");
  });
});
