import { beforeEach, describe, expect, it } from "vitest";
import { createEditorStore, type EditorStore } from "./editorStore";
import { createDefaultProject, type Device, type Project } from "./project";
import type { KeyframeRef } from "./animation";
import { beginGesture } from "./edits";

let store: EditorStore;
const state = () => store.getState();
/** Records a step before the changes that follow, as the editor's gestures do. */
const commit = (label: string) =>
  beginGesture(store, label, { atPress: true, keepUnchanged: true });
const project = () => state().project;
const firstDevice = () => project().devices[0];
const tracksOf = (targetId: string) => project().tracks.filter((tr) => tr.targetId === targetId);
const keyTimes = (targetId: string, property: string) =>
  project()
    .tracks.find((tr) => tr.targetId === targetId && tr.property === property)
    ?.keyframes.map((k) => k.t);

beforeEach(() => {
  store = createEditorStore(createDefaultProject());
});

describe("history", () => {
  it("keeps at most 100 snapshots, dropping the oldest", () => {
    const first = project();
    for (let i = 0; i < 101; i++) {
      commit(`edit ${i}`);
      state().setName(`name ${i}`);
    }
    expect(state().past).toHaveLength(100);
    expect(state().past[0].label).toBe("edit 1");
    expect(state().past.some((e) => e.project === first)).toBe(false);
  });

  it("undo and redo with nothing to do change nothing", () => {
    const before = state();
    state().undo();
    state().redo();
    expect(state()).toBe(before);
  });

  it("undo then redo walks both stacks with their labels; a new commit empties redo", () => {
    const p0 = project();
    commit("duração");
    state().setDuration(5);
    const p1 = project();
    state().undo();
    expect(project()).toBe(p0);
    expect(state().future).toEqual([{ project: p1, label: "duração" }]);
    state().redo();
    expect(project()).toBe(p1);
    expect(state().past).toEqual([{ project: p0, label: "duração" }]);
    state().undo();
    commit("fundo");
    expect(state().future).toEqual([]);
  });

  it("undo and redo leave playhead and selection alone", () => {
    commit("x");
    state().setDuration(5);
    state().setPlayhead(4);
    state().select("camera-or-whatever");
    state().undo();
    expect(state().playhead).toBe(4);
    expect(state().selectedId).toBe("camera-or-whatever");
  });

  it("loadProject resets the whole session, zoom and easing target too", () => {
    state().setTimelineZoom(3);
    commit("x");
    state().setRecording(true);
    state().setEasingTarget({ targetId: "camera", groupId: "fov", t: 0 });
    const next = createDefaultProject();
    state().loadProject(next);
    expect(state()).toMatchObject({
      project: next,
      playhead: 0,
      playing: false,
      recording: false,
      selectedId: null,
      selection: [],
      past: [],
      future: [],
      timelineZoom: 1,
      easingTarget: null,
    });
  });

  it("switching to Image mode closes the easing editor; back to Movie keeps it closed", () => {
    state().setEasingTarget({ targetId: "camera", groupId: "fov", t: 0 });
    state().setMode("movie");
    expect(state().easingTarget).not.toBeNull();
    state().setMode("image");
    expect(state().easingTarget).toBeNull();
    state().setMode("movie");
    expect(state().easingTarget).toBeNull();
  });

  it("shares untouched records between snapshots", () => {
    state().addDevice("iphone-16-pro");
    const before = project();
    commit("mover device");
    state().updateDevice(before.devices[1].id, { position: [1, 2, 3] });
    const after = project();
    expect(after.devices[0]).toBe(before.devices[0]);
    expect(after.devices[1]).not.toBe(before.devices[1]);
    expect(after.camera).toBe(before.camera);
    expect(after.lights).toBe(before.lights);
    expect(after.tracks).toBe(before.tracks);
  });
});

describe("project settings", () => {
  it.each([
    ["no keys, too short", [], 0.05, 0.1],
    ["below the latest key", [3], 1, 3],
    ["above the latest key", [3], 7, 7],
  ])("setDuration: %s", (_name, keys, requested, expected) => {
    for (const t of keys) state().addKeyframe("camera", "fov", t, 30);
    state().setDuration(requested);
    expect(project().duration).toBe(expected);
  });

  it("setDuration pulls a later playhead back", () => {
    state().setDuration(3);
    state().setPlayhead(2.5);
    state().setDuration(2);
    expect(state().playhead).toBe(2);
  });

  it("setAspectRatio sets the size, except for custom", () => {
    state().setAspectRatio("9:16");
    expect(project()).toMatchObject({ aspectRatio: "9:16", outputWidth: 1080, outputHeight: 1920 });
    state().setAspectRatio("custom");
    expect(project()).toMatchObject({
      aspectRatio: "custom",
      outputWidth: 1080,
      outputHeight: 1920,
    });
  });

  it("clamps playhead and zoom; playback and record mode exclude each other", () => {
    state().setPlayhead(-1);
    expect(state().playhead).toBe(0);
    state().setPlayhead(99);
    expect(state().playhead).toBe(project().duration);
    state().setTimelineZoom(0.1);
    expect(state().timelineZoom).toBe(0.25);
    state().setTimelineZoom(20);
    expect(state().timelineZoom).toBe(8);
    state().setRecording(true);
    state().setPlaying(true);
    expect(state()).toMatchObject({ playing: true, recording: false });
    state().setRecording(true);
    expect(state()).toMatchObject({ playing: false, recording: true });
  });
});

describe("automatic keys", () => {
  it("without record mode or a track, an edit keys nothing", () => {
    state().updateDevice(firstDevice().id, { position: [1, 2, 3] });
    expect(firstDevice().position).toEqual([1, 2, 3]);
    expect(project().tracks).toEqual([]);
  });

  it("keys only the paths that already have a track", () => {
    const id = firstDevice().id;
    state().addKeyframe(id, "position.0", 0, 0);
    state().setPlayhead(1);
    state().updateDevice(id, { position: [5, 6, 7] });
    expect(tracksOf(id).map((tr) => tr.property)).toEqual(["position.0"]);
    expect(tracksOf(id)[0].keyframes.map((k) => [k.t, k.value])).toEqual([
      [0, 0],
      [1, 5],
    ]);
  });

  it("record mode keys every numeric path of the patch, never texts, booleans or media", () => {
    const id = firstDevice().id;
    state().setRecording(true);
    state().updateDevice(id, {
      rotation: [0, 45, 0],
      scale: 0.5,
      color: "#000000",
      clay: true,
      media: { type: "none" },
    });
    expect(tracksOf(id).map((tr) => tr.property)).toEqual([
      "rotation.0",
      "rotation.1",
      "rotation.2",
      "scale",
    ]);
  });

  it("record mode keys camera and light paths from their catalogues", () => {
    state().setRecording(true);
    state().updateCamera({
      fov: 20,
      dof: { enabled: true, focusDistance: 1, aperture: 1, focalLength: 1 },
    });
    const lightId = project().lights[0].id;
    state().updateLight(lightId, { azimuth: 10, color: "#FF0000", name: "x" });
    expect(tracksOf("camera").map((tr) => tr.property)).toEqual(["fov"]);
    expect(tracksOf(`light:${lightId}`).map((tr) => tr.property)).toEqual(["azimuth"]);
  });

  it("with record mode on, a colour background creates all ten background tracks", () => {
    state().setRecording(true);
    state().setBackground({ type: "color", color: "#ff0000" });
    const values = Object.fromEntries(
      tracksOf("background").map((tr) => [tr.property, tr.keyframes[0].value]),
    );
    expect(values).toEqual({
      "color.0": 255,
      "color.1": 0,
      "color.2": 0,
      "from.0": 28,
      "from.1": 28,
      "from.2": 30,
      "to.0": 28,
      "to.1": 28,
      "to.2": 30,
      angle: 0,
    });
  });

  it("an existing key at the playhead keeps its easing", () => {
    state().addKeyframe("camera", "fov", 0, 30, { kind: "hold" });
    state().updateCamera({ fov: 50 });
    expect(project().tracks[0].keyframes).toMatchObject([
      { t: 0, value: 50, easing: { kind: "hold" } },
    ]);
  });

  it("edits of missing targets do nothing", () => {
    const before = project();
    state().updateDevice("missing", { scale: 2 });
    state().updateLight("missing", { azimuth: 2 });
    state().removeDevice("missing");
    state().duplicateDevice("missing");
    state().removeKeyframe("missing", "missing");
    expect(project()).toBe(before);
  });
});

describe("key toggling", () => {
  it.each([
    ["within half a frame removes the key", 1.005, [] as number[] | undefined],
    ["a frame away adds a key", 1.01, [1, 1.01]],
  ])("%s", (_name, playhead, expected) => {
    const id = firstDevice().id;
    state().setDuration(2);
    state().setPlayhead(1);
    state().toggleKeyframeGroup(id, "position");
    expect(tracksOf(id)).toHaveLength(3);
    state().setPlayhead(playhead);
    state().toggleKeyframeGroup(id, "position");
    expect(keyTimes(id, "position.0") ?? []).toEqual(expected);
  });

  it("keys stored values, not animated ones, and one path at a time", () => {
    const id = firstDevice().id;
    state().updateDevice(id, { scale: 0.7 });
    state().addKeyframe(id, "scale", 0, 0.1);
    state().addKeyframe(id, "scale", 2, 0.3);
    state().setPlayhead(1);
    state().toggleKeyframeProperty(id, "scale");
    expect(tracksOf(id)[0].keyframes.map((k) => k.value)).toEqual([0.1, 0.7, 0.3]);
    state().toggleKeyframeProperty(id, "position.1");
    expect(tracksOf(id).map((tr) => tr.property)).toEqual(["scale", "position.1"]);
  });

  it("toggling on a missing target or group does nothing", () => {
    const before = project();
    state().toggleKeyframeGroup("missing-device", "position");
    state().toggleKeyframeGroup("camera", "scale");
    state().toggleKeyframeProperty("camera", "nonsense");
    expect(project()).toBe(before);
  });

  it("seeks to the next and previous key of a group", () => {
    state().setDuration(5);
    state().addKeyframe("camera", "position.0", 1, 0);
    state().addKeyframe("camera", "position.2", 3, 0);
    state().addKeyframe("camera", "fov", 2, 0);
    state().setPlayhead(1.00005);
    state().seekKeyframe("camera", "position", 1);
    expect(state().playhead).toBe(3);
    state().seekKeyframe("camera", "position", 1);
    expect(state().playhead).toBe(3);
    state().seekKeyframe("camera", "position", -1);
    expect(state().playhead).toBe(1);
    state().seekKeyframe("camera", "position", 1, "position.0");
    expect(state().playhead).toBe(1);
  });
});

describe("keyframe selection", () => {
  const ref = (targetId: string, groupId: string, t: number, path?: string): KeyframeRef =>
    path ? { targetId, groupId, path, t } : { targetId, groupId, t };

  it("moves selected keys, never before 0, latest first so keys do not collide", () => {
    state().setDuration(5);
    for (const t of [1, 2, 3]) state().addKeyframe("camera", "fov", t, t);
    state().setSelection([ref("camera", "fov", 1), ref("camera", "fov", 2)]);
    state().moveSelection(1);
    expect(project().tracks[0].keyframes.map((k) => [k.t, k.value])).toEqual([
      [2, 1],
      [3, 2],
      [3, 3],
    ]);
    expect(state().selection.map((r) => r.t)).toEqual([2, 3]);
    state().moveSelection(-5);
    expect(project().tracks[0].keyframes.map((k) => [k.t, k.value])).toEqual([
      [0, 1],
      [1, 2],
      [3, 3],
    ]);
  });

  it("moveSelection(-5) from a key at 1 s moves everything by -1 s and extends the duration", () => {
    const id = firstDevice().id;
    state().addKeyframe(id, "scale", 1, 1);
    state().addKeyframe(id, "scale", 1.5, 1);
    state().addKeyframe("camera", "fov", 2, 30);
    state().setSelection([ref(id, "scale", 1), ref("camera", "fov", 2)]);
    state().moveSelection(-5);
    expect(keyTimes(id, "scale")).toEqual([0, 1.5]);
    expect(keyTimes("camera", "fov")).toEqual([1]);
    state().moveSelection(10);
    expect(project().duration).toBe(11);
  });

  it("an item selected both as a group and as a path moves once", () => {
    state().addKeyframe("camera", "position.0", 1, 0);
    state().setSelection([
      ref("camera", "position", 1),
      ref("camera", "position", 1, "position.0"),
    ]);
    state().moveSelection(0.5);
    expect(keyTimes("camera", "position.0")).toEqual([1.5]);
  });

  it("toggles items by identity and deletes the selection, dropping empty tracks", () => {
    state().addKeyframe("camera", "fov", 1, 30);
    state().addKeyframe("camera", "position.1", 1, 30);
    state().addKeyframe("camera", "position.1", 2, 30);
    state().toggleSelection(ref("camera", "position", 1.00001));
    state().toggleSelection(ref("camera", "fov", 1));
    state().toggleSelection(ref("camera", "fov", 1.00004));
    expect(state().selection).toHaveLength(1);
    state().deleteSelection();
    expect(keyTimes("camera", "position.1")).toEqual([2]);
    expect(keyTimes("camera", "fov")).toEqual([1]);
    expect(state().selection).toEqual([]);
    state().setSelection([ref("camera", "fov", 1)]);
    state().deleteSelection();
    expect(tracksOf("camera").map((tr) => tr.property)).toEqual(["position.1"]);
  });

  it("an easing target clears the selection and sets the easing of its whole segment", () => {
    state().addKeyframe("camera", "position.0", 1, 0);
    state().addKeyframe("camera", "position.2", 1, 0);
    state().addKeyframe("camera", "position.2", 2, 0);
    state().addKeyframe("camera", "fov", 1, 0);
    state().setSelection([ref("camera", "fov", 1)]);
    state().setEasingTarget(ref("camera", "position", 1, "position.0"));
    expect(state().selection).toEqual([]);
    expect(state().easingTarget).toEqual({ targetId: "camera", groupId: "position", t: 1 });
    state().setSegmentEasing({ kind: "bezier", bezier: [0.1, 0.2, 0.3, 0.4] });
    const easings = project().tracks.map((tr) => tr.keyframes.map((k) => k.easing.kind));
    expect(easings).toEqual([["bezier"], ["bezier", "easeInOut"], ["easeInOut"]]);
    state().select(null);
    expect(state().easingTarget).toBeNull();
  });
});

describe("moving and stretching a target's animation", () => {
  beforeEach(() => {
    state().addKeyframe("camera", "fov", 1, 10);
    state().addKeyframe("camera", "fov", 3, 30);
    state().addKeyframe("camera", "position.0", 2, 0);
  });

  it.each([
    ["shift later", 1, [2, 4], [3]],
    ["shift earlier stops at 0", -5, [0, 2], [1]],
  ])("%s", (_name, dt, fov, x) => {
    state().shiftTarget("camera", dt);
    expect(keyTimes("camera", "fov")).toEqual(fov);
    expect(keyTimes("camera", "position.0")).toEqual(x);
  });

  it.each([
    ["end dragged out doubles around the start", "end", 5, [1, 5], [3]],
    ["start dragged to 0 stretches around the end", "start", 0, [0, 3], [1.5]],
    ["end dragged before the start does nothing", "end", 0.5, [1, 3], [2]],
    ["a drag to the same place does nothing", "end", 3, [1, 3], [2]],
  ] as const)("scaleTarget: %s", (_name, edge, t, fov, x) => {
    state().scaleTarget("camera", edge, t);
    expect(keyTimes("camera", "fov")).toEqual(fov);
    expect(keyTimes("camera", "position.0")).toEqual(x);
  });

  it("keyframe edits by id re-sort and extend the duration", () => {
    const track = project().tracks[0];
    state().moveKeyframe(track.id, track.keyframes[0].id, 4);
    expect(keyTimes("camera", "fov")).toEqual([3, 4]);
    expect(project().duration).toBe(4);
    state().moveKeyframe(track.id, track.keyframes[0].id, -2);
    expect(keyTimes("camera", "fov")).toEqual([0, 3]);
    state().setKeyframeValue(track.id, track.keyframes[0].id, 99);
    expect(project().tracks[0].keyframes.map((k) => k.value)).toContain(99);
    for (const k of project().tracks[0].keyframes) state().removeKeyframe(track.id, k.id);
    expect(tracksOf("camera").map((tr) => tr.property)).toEqual(["position.0"]);
  });
});

describe("lights and devices", () => {
  it("the only light stays; removing a light removes its tracks", () => {
    const only = project().lights[0].id;
    state().removeLight(only);
    expect(project().lights).toHaveLength(1);
    state().addLight();
    expect(project().lights[1]).toMatchObject({ name: "Luz 2", intensity: 0.45 });
    const second = project().lights[1].id;
    state().addKeyframe(`light:${second}`, "azimuth", 0, 1);
    state().addKeyframe(`light:${only}`, "azimuth", 0, 1);
    state().removeLight(second);
    expect(project().lights.map((l) => l.id)).toEqual([only]);
    expect(project().tracks.map((tr) => tr.targetId)).toEqual([`light:${only}`]);
  });

  it("adds a fitted device and selects it; unknown models fail and change nothing", () => {
    state().addDevice("macbook-16", { position: [0, 0, 20], color: "#123456" });
    const added = project().devices[1];
    expect(added).toMatchObject({ modelId: "macbook-16", position: [0, 0, 20], color: "#123456" });
    expect(added.scale).toBeLessThan(1);
    expect(state().selectedId).toBe(added.id);
    const before = state();
    expect(() => state().addDevice("no-such-model")).toThrow(
      "Device model desconhecido: no-such-model",
    );
    expect(() => state().switchDeviceModel(added.id, "no-such-model")).toThrow(
      "Device model desconhecido: no-such-model",
    );
    expect(state()).toBe(before);
  });

  it("switching a model keeps everything but model, name and colour", () => {
    const media = { type: "image" as const, src: "data:x", width: 1, height: 1 };
    const id = firstDevice().id;
    state().updateDevice(id, { media, scale: 0.4 });
    state().switchDeviceModel(id, "iphone-16-pro");
    expect(firstDevice()).toMatchObject({
      modelId: "iphone-16-pro",
      name: "iPhone 16 Pro",
      scale: 0.4,
    });
    expect(firstDevice().media).toBe(media);
  });

  it("duplicates a device 8 scale units to the right without its tracks", () => {
    const id = firstDevice().id;
    state().updateDevice(id, { scale: 0.5, position: [1, 2, 3] });
    state().addKeyframe(id, "scale", 0, 0.5);
    state().duplicateDevice(id);
    const copy = project().devices[1];
    expect(copy.id).not.toBe(id);
    expect(copy.position).toEqual([5, 2, 3]);
    expect(copy.media).toBe(firstDevice().media);
    expect(tracksOf(copy.id)).toEqual([]);
    expect(state().selectedId).toBe(copy.id);
  });

  it("removing a device removes its tracks and its selection", () => {
    const id = firstDevice().id;
    state().addKeyframe(id, "scale", 0, 1);
    state().addKeyframe("camera", "fov", 0, 1);
    state().select(id);
    state().removeDevice(id);
    expect(project().devices).toEqual([]);
    expect(project().tracks.map((tr) => tr.targetId)).toEqual(["camera"]);
    expect(state().selectedId).toBeNull();
  });
});

describe("layer order", () => {
  const named = (names: string[], zs: number[]) => {
    const base = createDefaultProject();
    const devices: Device[] = names.map((name, i) => ({
      ...base.devices[0],
      id: name,
      name,
      position: [0, 0, zs[i]],
    }));
    store = createEditorStore({ ...base, devices });
  };
  const zOf = () => Object.fromEntries(project().devices.map((d) => [d.id, d.position[2]]));

  it.each([
    [
      "A one step back among three at equal z",
      ["A", "B", "C"],
      [0, 0, 0],
      "A",
      "tras",
      { A: -1, B: 0, C: -2 },
    ],
    ["A one step back with two", ["A", "B"], [0, 0], "A", "tras", { A: -2, B: 0 }],
    ["C to the front", ["A", "B", "C"], [0, 0, 0], "C", "topo", { A: 0, B: 0, C: 2 }],
    ["A to the back", ["A", "B", "C"], [0, 0, 0], "A", "fundo", { A: -2, B: 0, C: 0 }],
    [
      "C forward between neighbours with room",
      ["A", "B", "C"],
      [10, 5, 0],
      "C",
      "frente",
      { A: 10, B: 5, C: 9 },
    ],
    [
      "B forward between neighbours 1 apart",
      ["A", "B", "C"],
      [1, 0, 0.5],
      "B",
      "frente",
      { A: 1, B: 0, C: -1 },
    ],
    ["the front device forward does nothing", ["A", "B"], [0, 0], "A", "frente", { A: 0, B: 0 }],
    ["the back device back does nothing", ["A", "B"], [0, 0], "B", "tras", { A: 0, B: 0 }],
  ] as const)("%s", (_name, names, zs, mover, where, expected) => {
    named([...names], [...zs]);
    state().moverNaOrdem(mover, where);
    expect(zOf()).toEqual(expected);
  });

  it("reorders to an index, clamped to the list", () => {
    named(["A", "B", "C"], [4, 2, 0]);
    state().reordenarDevice("A", 99);
    expect(zOf()).toEqual({ A: -2, B: 2, C: 0 });
    state().reordenarDevice("A", -3);
    expect(zOf()).toEqual({ A: 4, B: 2, C: 0 });
  });
});

describe("undo after any action", () => {
  const actions: Array<[string, () => void]> = [
    ["setName", () => state().setName("x")],
    ["setAspectRatio", () => state().setAspectRatio("1:1")],
    ["setDuration", () => state().setDuration(9)],
    ["updateCamera", () => state().updateCamera({ position: [1, 2, 3], fov: 20 })],
    [
      "updateDevice",
      () => state().updateDevice(firstDevice().id, { position: [1, 2, 3], scale: 2 }),
    ],
    ["updateLight", () => state().updateLight(project().lights[0].id, { azimuth: 3 })],
    [
      "setBackground",
      () => state().setBackground({ type: "gradient", from: "#000000", to: "#ffffff", angle: 9 }),
    ],
    ["updateEnvironment", () => state().updateEnvironment({ intensity: 1 })],
    ["addLight", () => state().addLight()],
    ["removeLight", () => state().removeLight(project().lights[1].id)],
    ["addDevice", () => state().addDevice("ipad-pro-11")],
    ["removeDevice", () => state().removeDevice(firstDevice().id)],
    ["duplicateDevice", () => state().duplicateDevice(firstDevice().id)],
    ["switchDeviceModel", () => state().switchDeviceModel(firstDevice().id, "iphone-16-pro")],
    ["moverNaOrdem", () => state().moverNaOrdem(firstDevice().id, "tras")],
    ["addKeyframe", () => state().addKeyframe("camera", "fov", 4, 1)],
    ["toggleKeyframeGroup", () => state().toggleKeyframeGroup("camera", "position")],
    ["moveSelection", () => state().moveSelection(0.5)],
    ["deleteSelection", () => state().deleteSelection()],
    ["shiftTarget", () => state().shiftTarget("camera", 1)],
    ["scaleTarget", () => state().scaleTarget("camera", "end", 3)],
    [
      "setSegmentEasing",
      () => {
        state().setEasingTarget({ targetId: "camera", groupId: "position", t: 1 });
        state().setSegmentEasing({ kind: "hold" });
      },
    ],
    ["applyScenePreset", () => state().applyScenePreset("flow-3")],
    ["applyAnimPreset", () => state().applyAnimPreset("close-girando")],
  ];

  it.each(actions)("%s", (_name, act) => {
    state().setRecording(true);
    state().addLight();
    state().addKeyframe("camera", "fov", 0.5, 30);
    state().addKeyframe("camera", "position.0", 1, 2);
    state().setSelection([{ targetId: "camera", groupId: "fov", t: 0.5 }]);
    state().addDevice("ipad-pro-11");
    const before: Project = project();
    const copy = structuredClone(before);
    commit("edit");
    act();
    expect(project()).not.toBe(before);
    state().undo();
    expect(project()).toBe(before);
    expect(project()).toEqual(copy);
  });
});

describe("non-finite numbers", () => {
  const fovTrack = () => tracksOf("camera").find((tr) => tr.property === "fov")!;
  const segment = () => state().setEasingTarget({ targetId: "camera", groupId: "fov", t: 0.5 });
  const cases: Array<[string, (x: number) => void, (() => void)?]> = [
    ["setFps", (x) => state().setFps(x)],
    ["setDuration", (x) => state().setDuration(x)],
    ["setPlayhead", (x) => state().setPlayhead(x)],
    ["setTimelineZoom", (x) => state().setTimelineZoom(x)],
    ["addKeyframe time", (x) => state().addKeyframe("camera", "fov", x, 1)],
    ["addKeyframe value", (x) => state().addKeyframe("camera", "fov", 2, x)],
    [
      "addKeyframe easing",
      (x) => state().addKeyframe("camera", "fov", 2, 1, { kind: "bezier", bezier: [x, 0, 1, 1] }),
    ],
    ["moveKeyframe", (x) => state().moveKeyframe(fovTrack().id, fovTrack().keyframes[0].id, x)],
    [
      "setKeyframeValue",
      (x) => state().setKeyframeValue(fovTrack().id, fovTrack().keyframes[0].id, x),
    ],
    ["shiftTarget", (x) => state().shiftTarget("camera", x)],
    ["scaleTarget", (x) => state().scaleTarget("camera", "end", x)],
    ["moveSelection", (x) => state().moveSelection(x)],
    ["setSelection", (x) => state().setSelection([{ targetId: "camera", groupId: "fov", t: x }])],
    [
      "toggleSelection",
      (x) => state().toggleSelection({ targetId: "camera", groupId: "fov", t: x }),
    ],
    [
      "setEasingTarget",
      (x) => state().setEasingTarget({ targetId: "camera", groupId: "fov", t: x }),
    ],
    [
      "setSegmentEasing",
      (x) => state().setSegmentEasing({ kind: "bezier", bezier: [0, x, 1, 1] }),
      segment,
    ],
    ["updateCamera number", (x) => state().updateCamera({ fov: x })],
    ["updateCamera list", (x) => state().updateCamera({ position: [0, x, 0] })],
    [
      "updateCamera record",
      (x) => state().updateCamera({ dof: { ...project().camera.dof, focusDistance: x } }),
    ],
    ["updateLight", (x) => state().updateLight(project().lights[0].id, { azimuth: x })],
    ["updateDevice number", (x) => state().updateDevice(firstDevice().id, { scale: x })],
    ["updateDevice list", (x) => state().updateDevice(firstDevice().id, { rotation: [x, 0, 0] })],
    [
      "updateDevice media",
      (x) =>
        state().updateDevice(firstDevice().id, {
          media: { type: "image", src: "data:,", width: x, height: 10 },
        }),
    ],
    ["updateEnvironment", (x) => state().updateEnvironment({ rotation: x })],
    [
      "setBackground",
      (x) => state().setBackground({ type: "gradient", from: "#000000", to: "#ffffff", angle: x }),
    ],
    ["addDevice position", (x) => state().addDevice("iphone-17-pro", { position: [x, 0, 0] })],
    ["reordenarDevice", (x) => state().reordenarDevice(firstDevice().id, x)],
  ];

  it.each(cases)("%s ignores NaN and infinities", (_name, act, prepare) => {
    state().addDevice("ipad-pro-11");
    state().addKeyframe("camera", "fov", 0.5, 30);
    state().addKeyframe("camera", "fov", 1, 40);
    state().setPlayhead(0.5);
    state().setSelection([{ targetId: "camera", groupId: "fov", t: 0.5 }]);
    // Record mode keys every numeric path an edit writes, so nothing can slip in as a key.
    state().setRecording(true);
    prepare?.();
    for (const x of [NaN, Infinity, -Infinity]) {
      const before = state();
      act(x);
      expect(state()).toBe(before);
    }
  });
});
