import { describe, expect, it } from "vitest";
import { matchPreset } from "../../model/animation";
import type { Easing } from "../../model/animationTypes";
import { createDefaultProject, createLight } from "../../model/project";
import { formatBezierText, handleAt, parseBezierText, toDrawing } from "./easingText";
import { inspectorContent, shownTab, tabsFor } from "./inspectorContent";
import { lidStopAt, lightSizeFromPercent } from "./values";

describe("bezier text", () => {
  it.each<[string, number[]]>([
    ["0.25, 0.1, 0.25, 1", [0.25, 0.1, 0.25, 1]],
    ["0.25 0.1 0.25 1", [0.25, 0.1, 0.25, 1]],
    ["  0,-0.6 ,, 1 1.6 ", [0, -0.6, 1, 1.6]],
    ["1, 2, 0, -1", [1, 2, 0, -1]],
  ])("accepts %j", (text, points) => {
    expect(parseBezierText(text)).toEqual(points);
  });

  it.each([
    ["1.2, 0, 0.5, 1", "x1 beyond 1"],
    ["0.5, 0, -0.1, 1", "x2 below 0"],
    ["0.5, 0, 0.5", "three numbers"],
    ["0.5, 0, 0.5, 1, 1", "five numbers"],
    ["0.5, abc, 0.5, 1", "not a number"],
    ["0.5, Infinity, 0.5, 1", "not finite"],
    ["0,5; 0; 0,5; 1", "decimal commas read as separators"],
    ["", "empty"],
  ])("refuses %j (%s)", (text) => {
    expect(parseBezierText(text)).toBeNull();
  });

  it("writes the four numbers rounded to 3 decimals", () => {
    expect(formatBezierText([0.123456, -0.0004, 1 / 3, 1])).toBe("0.123, 0, 0.333, 1");
  });
});

describe("curve drawing", () => {
  it.each<[number, number, { x: number; y: number }]>([
    [34, 242, { x: 0, y: 0 }],
    [242, 34, { x: 1, y: 1 }],
    // Beyond the square: x stops at its sides, y at −1 and 2.
    [0, 276, { x: 0, y: -0.163 }],
    [300, -500, { x: 1, y: 2 }],
    [-20, 900, { x: 0, y: -1 }],
    [138, 138.1234, { x: 0.5, y: 0.499 }],
  ])("pointer at (%d, %d) is handle %j", (x, y, handle) => {
    expect(handleAt(x, y)).toEqual(handle);
  });

  it("maps the unit square back onto the drawing", () => {
    const p = toDrawing(0.25, 0.75);
    expect(handleAt(p.x, p.y)).toEqual({ x: 0.25, y: 0.75 });
  });
});

describe("easing drop-down", () => {
  // The drop-down names a curve when its four numbers lie within 0.0001 of a preset's.
  it.each<[Easing, string]>([
    [{ kind: "bezier", bezier: [0.34, 1.56, 0.64, 1] }, "backOut"],
    [{ kind: "bezier", bezier: [0.3401, 1.5599, 0.64, 1] }, "backOut"],
    [{ kind: "bezier", bezier: [0.3402, 1.56, 0.64, 1] }, "bezier"],
    [{ kind: "bezier", bezier: [0.68, -0.6, 0.32, 1.6001] }, "backInOut"],
    [{ kind: "bezier", bezier: [0.36, 0, 0.66, -0.5598] }, "bezier"],
    [{ kind: "easeOut" }, "easeOut"],
  ])("%j shows %s", (easing, id) => {
    expect(matchPreset(easing).id).toBe(id);
  });
});

describe("panel values", () => {
  it.each([
    [1000, 3],
    [300, 3],
    [100, 1],
    [15, 0.15],
    [2, 0.15],
    [-50, 0.15],
  ])("light size typed as %d %% is stored as %d", (percent, stored) => {
    expect(lightSizeFromPercent(percent)).toBe(stored);
  });

  it.each([
    [0.004, 0],
    [0.509, 0.5],
    [0.98, undefined],
    [0.995, 1],
  ])("lid at %d lights the %s button", (value, stop) => {
    expect(lidStopAt(value)).toBe(stop);
  });
});

describe("what the inspector shows", () => {
  const project = createDefaultProject();
  project.lights = [createLight(0, "sun")];
  const first = project.devices[0].id;
  const segment = { targetId: first, groupId: "position", t: 1 };

  it.each([
    ["a chosen segment, whatever is selected", first, segment, { kind: "easing", target: segment }],
    ["nothing selected", null, null, { kind: "scene" }],
    ["a light", "light:sun", null, { kind: "light", lightId: "sun" }],
    ["a light that is gone", "light:moon", null, { kind: "scene" }],
    ["a device", first, null, { kind: "device", deviceId: first }],
    ["an id no device has", "gone", null, { kind: "device", deviceId: first }],
  ] as const)("%s", (_name, selected, target, content) => {
    expect(inspectorContent(project, selected, target)).toEqual(content);
  });

  it("never shows the easing editor in Image mode", () => {
    const still = { ...project, mode: "image" as const };
    expect(inspectorContent(still, first, segment)).toEqual({ kind: "device", deviceId: first });
    expect(inspectorContent(still, null, segment)).toEqual({ kind: "scene" });
  });

  it("falls back to Estilo when Tela is not offered", () => {
    const device = inspectorContent(project, first, null);
    const scene = inspectorContent(project, null, null);
    expect(tabsFor(device)).toEqual(["screen", "style", "presets"]);
    expect(tabsFor(scene)).toEqual(["style", "presets"]);
    expect(shownTab("screen", device)).toBe("screen");
    expect(shownTab("screen", scene)).toBe("style");
    expect(shownTab("presets", scene)).toBe("presets");
  });
});
