import { describe, expect, it } from "vitest";
import { device, key, light, project, track } from "../../../model/testing/builders";
import type { Background } from "../../../model/project";
import { buildRows, flattenRows, TimesCache } from "./rows";
import { activeLane, initialView, toggleGroup, toggleRow, toggleSection } from "./view";

const view = initialView;

describe("row model", () => {
  it.each([
    // playhead, then hasKeyframeNow / hasPrev / hasNext around keys at 1 s and 2 s
    [1, true, false, true],
    [1.0001, true, false, true],
    [0.9999, true, false, true],
    [1.0002, false, true, true],
    [0.9998, false, false, true],
    [2.0001, true, true, false],
    [2.0002, false, true, false],
  ])("flags at playhead %f", (playhead, now, prev, next) => {
    const dev = device();
    const p = project({
      devices: [dev],
      tracks: [track(dev.id, "scale", [key(1, 1), key(2, 2)])],
    });
    const [, , row] = buildRows(p, playhead, view, null);
    const scale = row.groups.find((g) => g.group.id === "scale")!;
    expect([scale.hasKeyframeNow, scale.hasPrev, scale.hasNext]).toEqual([now, prev, next]);
  });

  it("gathers a group's times over its paths, formats its value at the playhead, and sets range and targets", () => {
    const dev = device();
    const p = project({
      devices: [dev],
      background: { type: "color", color: "#102030" },
      tracks: [
        track(dev.id, "position.0", [key(0.5, 0), key(1.5, 10)]),
        track(dev.id, "position.2", [key(0.5, 0), key(3, 4)]),
        track("background", "color.0", [key(4, 255)]),
      ],
    });
    const [camera, , row] = buildRows(p, 1, view, null);
    const position = row.groups.find((g) => g.group.id === "position")!;
    expect(position.times).toEqual([0.5, 1.5, 3]);
    expect(position.value).toBe("5, 0, 0,8"); // pt-BR decimal comma
    expect(row.range).toEqual({ start: 0.5, end: 3 });
    expect(row.targets).toEqual([dev.id]);
    // The camera row spans its background keys too; it holds both targets.
    expect(camera.range).toEqual({ start: 4, end: 4 });
    expect(camera.targets).toEqual(["camera", "background"]);
    expect(camera.sections[0].groups[0].value).toBe("#FF2030");
  });

  it.each<[Background, string[]]>([
    [{ type: "color", color: "#000000" }, ["color"]],
    [{ type: "gradient", from: "#000000", to: "#ffffff", angle: 90 }, ["from", "to", "angle"]],
    [{ type: "transparent" }, []],
  ])("background %o offers %o", (background, groups) => {
    const [camera] = buildRows(project({ background }), 0, view, null);
    expect(camera.groups.map((g) => g.group.id)).toEqual(["position", "rotation", "fov"]);
    expect(camera.sections.flatMap((s) => s.groups.map((g) => g.group.id))).toEqual(groups);
  });

  it.each([
    ["a phone without media", device(), []],
    [
      "a phone showing a site",
      device({ media: { type: "site", url: "https://example.com" } as never }),
      ["siteTime"],
    ],
    ["a laptop", device({ modelId: "macbook-pro-m3-14-inch" }), ["lidOpen"]],
  ])("%s gets the optional groups %o", (_label, dev, extra) => {
    const [, , row] = buildRows(project({ devices: [dev] }), 0, view, null);
    expect(row.groups.map((g) => g.group.id)).toEqual([
      "position",
      "rotation",
      "scale",
      "opacity",
      ...extra,
    ]);
  });

  it("opens the selected object's row by default; user toggles last until the selection changes", () => {
    const lamp = light();
    const [a, b] = [device(), device()];
    const p = project({ lights: [lamp], devices: [a, b] });
    const expanded = (v: typeof view, selected: string | null) =>
      buildRows(p, 0, v, selected).map((r) => r.expanded);

    expect(expanded(view, null)).toEqual([true, false, false, false]);
    expect(expanded(view, b.id)).toEqual([false, false, false, true]);
    expect(expanded(view, `light:${lamp.id}`)).toEqual([false, true, false, false]);

    // Closing the selected row and opening another, both while B is selected.
    let v = { ...view, ...toggleRow(view, b.id, true, b.id) };
    v = { ...v, ...toggleRow(v, a.id, false, b.id) };
    expect(expanded(v, b.id)).toEqual([false, false, true, false]);
    // Another selection forgets them.
    expect(expanded(v, a.id)).toEqual([false, false, true, false]);
    expect(expanded(v, null)).toEqual([true, false, false, false]);
  });

  it("expands groups of several paths and sections only when asked", () => {
    const p = project({ background: { type: "color", color: "#000000" } });
    let v = { ...view, ...toggleGroup(view, "camera", "position") };
    v = { ...v, ...toggleGroup(v, "camera", "fov") };
    const kinds = (vv: typeof view) =>
      flattenRows(buildRows(p, 0, vv, null))
        .slice(0, 10)
        .map((l) => (l.kind === "path" ? `path ${l.path.label}` : l.kind));
    expect(kinds(view)).toEqual([
      "target",
      "group",
      "group",
      "group",
      "section",
      "target",
      "target",
    ]);
    v = { ...v, ...toggleSection(v, "camera", "Fundo") };
    expect(kinds(v)).toEqual([
      "target",
      "group",
      "path X",
      "path Y",
      "path Z",
      "group",
      "group",
      "section",
      "group",
      "target",
    ]);
  });

  it("keeps the times of untouched groups as the same arrays", () => {
    const dev = device();
    const p = project({
      devices: [dev],
      tracks: [track(dev.id, "scale", [key(1, 1)]), track(dev.id, "opacity", [key(2, 1)])],
    });
    const cache = new TimesCache();
    const before = buildRows(p, 0, view, null, cache)[2].groups;
    const moved = { ...p, tracks: [p.tracks[0], track(dev.id, "opacity", [key(3, 1)])] };
    const after = buildRows(moved, 0, view, null, cache)[2].groups;
    expect(after[2].times).toBe(before[2].times);
    expect(after[3].times).toEqual([3]);
  });
});

describe("active lane", () => {
  it("follows the selection unless it already lies in the selected row", () => {
    const inDevice = {
      ...view,
      active: { rowId: "d1", groupId: "scale", targetId: "d1" },
      activeFor: "d1",
    };
    expect(activeLane(inDevice, null)).toEqual({ rowId: "camera" });
    expect(activeLane(inDevice, "d1")).toBe(inDevice.active);
    expect(activeLane(inDevice, "d2")).toEqual({ rowId: "d2" });
    // Set for this very selection: it stands, even when it is none.
    expect(activeLane({ ...inDevice, active: null, activeFor: "d2" }, "d2")).toBeNull();
  });
});
