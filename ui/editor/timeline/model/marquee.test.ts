import { describe, expect, it } from "vitest";
import { device, key, project, track } from "../../../model/testing/builders";
import { refKey } from "../../../model/animation";
import { buildRows, flattenRows } from "./rows";
import { initialView, toggleGroup } from "./view";
import { isClick, marqueeHits } from "./marquee";

// Lines of the selected device: 0 target, 1 position, 2–4 X/Y/Z, 5 rotation, 6 scale, 7 opacity.
const dev = device();
const p = project({
  devices: [dev],
  tracks: [
    track(dev.id, "position.0", [key(0, 0), key(1, 1)]),
    track(dev.id, "position.1", [key(0.5, 0)]),
    track(dev.id, "scale", [key(1, 1), key(2, 1)]),
  ],
});
const lines = flattenRows(
  buildRows(p, 0, { ...initialView, ...toggleGroup(initialView, dev.id, "position") }, dev.id),
).filter((l) => l.row.id === dev.id);
const y = (line: number) => line * 28;
const x = (t: number) => t * 450 + 26;
const keys = (x0: number, y0: number, x1: number, y1: number) =>
  marqueeHits(lines, { x0, y0, x1, y1 }, 450).map((r) => `${r.groupId} ${r.path ?? "*"} ${r.t}`);

describe("marquee", () => {
  it.each([
    [
      "the group lane's keys inside the span",
      [x(0.4), y(1) + 5, x(1), y(1) + 10],
      ["position * 0.5", "position * 1"],
    ],
    ["edges count (x exactly on a diamond)", [x(1), y(1) + 1, x(1), y(1) + 2], ["position * 1"]],
    [
      "drawn right to left and bottom to top",
      [x(1.1), y(2) + 5, x(0.4), y(1) + 20],
      ["position * 0.5", "position * 1", "position position.0 1"],
    ],
    [
      "path lanes give refs with their path",
      [x(0), y(2) + 20, x(0.6), y(3) + 5],
      ["position position.0 0", "position position.1 0.5"],
    ],
    ["the target lane and empty lanes give nothing", [x(0), y(0), x(2), y(0) + 27], []],
    ["across two lanes", [x(0.9), y(5) + 14, x(2.1), y(6) + 14], ["scale * 1", "scale * 2"]],
    ["beyond the last line", [x(0), y(8), x(2), y(20)], []],
  ])("%s", (_label, [x0, y0, x1, y1], found) => {
    expect(keys(x0, y0, x1, y1)).toEqual(found);
  });

  it("group refs and path refs are distinct selection items", () => {
    const refs = marqueeHits(lines, { x0: x(1), y0: y(1), x1: x(1), y1: y(2) + 1 }, 450);
    expect(new Set(refs.map(refKey)).size).toBe(2);
  });

  it.each([
    [2, 2, true],
    [3, 0, false],
    [0, -3, false],
    [-2.9, 2.9, true],
  ])("%f × %f px is a click: %s", (dx, dy, click) => {
    expect(isClick({ x0: 10, y0: 10, x1: 10 + dx, y1: 10 + dy })).toBe(click);
  });
});
