import { describe, expect, it } from "vitest";
import { createEditorStore } from "../editorStore";
import { undoable } from "../edits";
import { copyKeyframes } from "./clipboard";
import { device, key, light, project, track } from "../testing/builders";

function setup() {
  const [a, b] = [device(), device()];
  const lamp = light();
  const store = createEditorStore(
    project({
      duration: 10,
      devices: [a, b],
      lights: [lamp],
      tracks: [
        track(a.id, "position.0", [key(1, 10, { kind: "hold" }), key(2, 20)]),
        track(a.id, "position.1", [key(1, 5)]),
        track(a.id, "scale", [key(1.5, 0.5)]),
      ],
    }),
  );
  return { store, a, b, lamp };
}

const keysOf = (store: ReturnType<typeof setup>["store"], target: string) =>
  store
    .getState()
    .project.tracks.filter((tr) => tr.targetId === target)
    .flatMap((tr) =>
      tr.keyframes.map((k) => `${tr.property}@${+k.t.toFixed(4)}=${k.value}/${k.easing.kind}`),
    )
    .sort();

/** Copy, move the playhead, select an object, paste as the action does: one step. */
function copyPaste(s: ReturnType<typeof setup>, at: number, selected: string | null) {
  const clip = copyKeyframes(s.store.getState().project, s.store.getState().selection)!;
  s.store.getState().setPlayhead(at);
  s.store.getState().select(selected);
  undoable(s.store, "colar keyframes", (st) => st.pasteKeyframes(clip));
}

describe("copy and paste of keyframes", () => {
  it("pastes at the playhead onto the same target, keeping relative times and easings", () => {
    const s = setup();
    s.store.getState().setSelection([
      { targetId: s.a.id, groupId: "position", t: 1 },
      { targetId: s.a.id, groupId: "scale", t: 1.5 },
    ]);
    const before = s.store.getState().project;
    copyPaste(s, 4, s.a.id);
    expect(keysOf(s.store, s.a.id)).toEqual([
      "position.0@1=10/hold",
      "position.0@2=20/linear",
      "position.0@4=10/hold",
      "position.1@1=5/linear",
      "position.1@4=5/linear",
      "scale@1.5=0.5/linear",
      "scale@4.5=0.5/linear",
    ]);
    expect(s.store.getState().selection).toEqual([
      { targetId: s.a.id, groupId: "position", t: 4 },
      { targetId: s.a.id, groupId: "scale", t: 4.5 },
    ]);
    expect(s.store.getState().past.map((e) => e.label)).toEqual(["colar keyframes"]);
    s.store.getState().undo();
    expect(s.store.getState().project).toBe(before);
  });

  it("pastes onto another selected target of the same kind, path refs staying path refs", () => {
    const s = setup();
    s.store
      .getState()
      .setSelection([{ targetId: s.a.id, groupId: "position", path: "position.0", t: 2 }]);
    copyPaste(s, 0.5, s.b.id);
    expect(keysOf(s.store, s.b.id)).toEqual(["position.0@0.5=20/linear"]);
    expect(s.store.getState().selection).toEqual([
      { targetId: s.b.id, groupId: "position", path: "position.0", t: 0.5 },
    ]);
    // Copied again from B; a light is not the same kind, so the keys go back to B.
    copyPaste(s, 3, `light:${s.lamp.id}`);
    expect(keysOf(s.store, s.b.id)).toEqual(["position.0@0.5=20/linear", "position.0@3=20/linear"]);
    expect(keysOf(s.store, `light:${s.lamp.id}`)).toEqual([]);
  });

  it("replaces keys it lands on instead of doubling them", () => {
    const s = setup();
    s.store.getState().setSelection([{ targetId: s.a.id, groupId: "position", t: 1 }]);
    copyPaste(s, 2.00005, s.a.id);
    expect(keysOf(s.store, s.a.id).filter((k) => k.startsWith("position.0"))).toEqual([
      "position.0@1=10/hold",
      "position.0@2=10/hold",
    ]);
  });

  it("copies nothing from references to no keys", () => {
    const s = setup();
    expect(copyKeyframes(s.store.getState().project, [])).toBeNull();
    expect(
      copyKeyframes(s.store.getState().project, [{ targetId: s.b.id, groupId: "position", t: 1 }]),
    ).toBeNull();
  });
});
