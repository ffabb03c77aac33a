import { describe, expect, it } from "vitest";
import {
  deviceGroupsFor,
  backgroundGroupsFor,
  findGroup,
  groupsForTarget,
  readPath,
  targetRecord,
} from "./properties";
import {
  pruneEmptyTracks,
  refKey,
  sameFrame,
  segmentEasing,
  setKey,
  tracksForRef,
} from "./keyframes";
import { evaluateProject } from "./evaluate";
import { device, key, light, project, track } from "../testing/builders";
import { languageStore } from "../i18n";

describe("property catalogue", () => {
  it("picks the catalogue by target id", () => {
    expect(groupsForTarget("camera").map((g) => g.id)).toEqual(["position", "rotation", "fov"]);
    expect(groupsForTarget("light:abc").map((g) => g.id)).toEqual([
      "direction",
      "intensity",
      "size",
    ]);
    expect(groupsForTarget("background").map((g) => g.id)).toEqual([
      "color",
      "from",
      "to",
      "angle",
    ]);
    expect(groupsForTarget("some-device").map((g) => g.id)).toEqual([
      "position",
      "rotation",
      "scale",
      "opacity",
      "siteTime",
      "lidOpen",
    ]);
    expect(findGroup("camera", "scale")).toBeUndefined();
  });

  it.each([
    [
      "phone with a picture",
      device({ media: { type: "image", src: "", width: 1, height: 1 } }),
      ["position", "rotation", "scale", "opacity"],
    ],
    [
      "phone with a site",
      device({
        media: { type: "site", url: "https://a", video: "", width: 1, height: 1, duration: 1 },
      }),
      ["position", "rotation", "scale", "opacity", "siteTime"],
    ],
    [
      "hinged laptop",
      device({ modelId: "macbook-16" }),
      ["position", "rotation", "scale", "opacity", "lidOpen"],
    ],
    [
      "model missing from the catalog",
      device({ modelId: "nope" }),
      ["position", "rotation", "scale", "opacity"],
    ],
  ])("offers device groups for a %s", (_name, d, ids) => {
    expect(deviceGroupsFor(d).map((g) => g.id)).toEqual(ids);
  });

  it("still evaluates tracks of groups a device does not offer", () => {
    const d = device();
    const p = project({ devices: [d], tracks: [track(d.id, "lidOpen", [key(0, 0.25)])] });
    expect(evaluateProject(p, 0).devices[0].lidOpen).toBe(0.25);
  });

  it("offers background groups by kind", () => {
    expect(backgroundGroupsFor("color").map((g) => g.id)).toEqual(["color"]);
    expect(backgroundGroupsFor("gradient").map((g) => g.id)).toEqual(["from", "to", "angle"]);
    expect(backgroundGroupsFor("image")).toEqual([]);
    expect(backgroundGroupsFor("transparent")).toEqual([]);
  });

  it.each([
    ["camera", "position", [1.25, -2, 0.04], "1,3, -2, 0", "1.3, -2, 0"],
    ["camera", "rotation", [90, 12.34, 0], "90°, 12,3°, 0°", "90°, 12.3°, 0°"],
    ["camera", "fov", [35], "35°", "35°"],
    ["dev", "scale", [0.456], "46%", "46%"],
    ["light:x", "direction", [22.4, 68], "22°, 68°", "22°, 68°"],
    ["background", "color", [28, 28, 30], "#1C1C1E", "#1C1C1E"],
    ["background", "angle", [135.4], "135°", "135°"],
  ])("formats %s %s", (target, groupId, values, pt, en) => {
    const group = findGroup(target, groupId)!;
    const before = languageStore.getState().idioma;
    try {
      languageStore.getState().definirIdioma("pt");
      expect(group.format(values)).toBe(pt);
      languageStore.getState().definirIdioma("en");
      expect(group.format(values)).toBe(en);
    } finally {
      languageStore.getState().definirIdioma(before);
    }
  });

  it("reads paths, giving 0 for anything that is not a number", () => {
    const d = device({ position: [1, 2, 3] });
    expect(readPath(d, "position.1")).toBe(2);
    expect(readPath(d, "scale")).toBe(1);
    expect(readPath(d, "name")).toBe(0);
    expect(readPath(d, "position.9")).toBe(0);
    expect(readPath(d, "name.length")).toBe(0);
    expect(readPath(d, "__proto__.constructor")).toBe(0);
  });

  it("finds target records, with the background as channels", () => {
    const l = light();
    const p = project({ lights: [l], background: { type: "color", color: "#ff0000" } });
    expect(targetRecord(p, `light:${l.id}`)).toBe(l);
    expect(targetRecord(p, "light:missing")).toBeUndefined();
    expect(targetRecord(p, p.devices[0].id)).toBe(p.devices[0]);
    expect(targetRecord(p, "missing")).toBeUndefined();
    expect(readPath(targetRecord(p, "background"), "color.0")).toBe(255);
  });
});

describe("keyframe operations", () => {
  it.each([
    ["replaces a key within the tolerance and keeps its time", 1.00005, [[1, 9]]],
    [
      "adds a key just beyond the tolerance",
      1.0002,
      [
        [1, 5],
        [1.0002, 9],
      ],
    ],
    [
      "keeps keys sorted",
      0.5,
      [
        [0.5, 9],
        [1, 5],
      ],
    ],
  ])("setKey %s", (_name, t, expected) => {
    const p = project({ tracks: [track("camera", "fov", [key(1, 5)])] });
    setKey(p, "camera", "fov", t, 9);
    expect(p.tracks[0].keyframes.map((k) => [k.t, k.value])).toEqual(expected);
  });

  it("setKey makes a track, eases new keys in and out, keeps an existing key's easing", () => {
    const p = project({ duration: 2 });
    setKey(p, "camera", "fov", 3, 40);
    expect(p.tracks).toHaveLength(1);
    expect(p.tracks[0]).toMatchObject({ targetId: "camera", property: "fov", enabled: true });
    expect(p.tracks[0].keyframes[0].easing).toEqual({ kind: "easeInOut" });
    expect(p.duration).toBe(3);
    setKey(p, "camera", "fov", 3, 41);
    expect(p.tracks[0].keyframes[0]).toMatchObject({ value: 41, easing: { kind: "easeInOut" } });
    setKey(p, "camera", "fov", 3, 42, { kind: "hold" });
    expect(p.tracks[0].keyframes[0].easing).toEqual({ kind: "hold" });
  });

  it("prunes empty tracks", () => {
    const p = project({
      tracks: [track("camera", "fov", []), track("camera", "position.0", [key(0, 1)])],
    });
    pruneEmptyTracks(p);
    expect(p.tracks.map((tr) => tr.property)).toEqual(["position.0"]);
  });

  it("reference keys use four decimals and '*' for a whole group", () => {
    expect(refKey({ targetId: "camera", groupId: "position", t: 1.23456 })).toBe(
      "camera|position|*|1.2346",
    );
    expect(refKey({ targetId: "d", groupId: "position", path: "position.1", t: 2 })).toBe(
      "d|position|position.1|2.0000",
    );
  });

  it("same frame is within half a frame of the rate", () => {
    expect(sameFrame(1, 1.005, 60)).toBe(true);
    expect(sameFrame(1, 1.01, 60)).toBe(false);
    expect(sameFrame(1, 1.4, 0)).toBe(true);
  });

  it("tracks for a reference and the easing of its segment", () => {
    const x = track("camera", "position.0", [key(1, 0, { kind: "linear" })]);
    const y = track("camera", "position.1", [key(1.00004, 0, { kind: "linear" })]);
    const z = track("camera", "position.2", [
      key(1, 0, { kind: "bezier", bezier: [0.1, 0.2, 0.3, 0.4] }),
    ]);
    const fov = track("camera", "fov", [key(1, 0)]);
    const p = project({ tracks: [x, y, z, fov] });
    const group = { targetId: "camera", groupId: "position", t: 1 };
    expect(tracksForRef(p, group)).toEqual([x, y, z]);
    expect(tracksForRef(p, { ...group, path: "position.1" })).toEqual([y]);
    expect(segmentEasing(p, group)).toEqual({ easing: { kind: "linear" }, misto: true });
    expect(segmentEasing(p, { ...group, path: "position.1" })).toEqual({
      easing: { kind: "linear" },
      misto: false,
    });
    expect(segmentEasing(p, { ...group, t: 2 })).toBeUndefined();
  });
});
