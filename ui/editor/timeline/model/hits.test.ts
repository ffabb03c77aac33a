import { describe, expect, it } from "vitest";
import { device, key, project, track } from "../../../model/testing/builders";
import { buildRows, flattenRows } from "./rows";
import { initialView, toggleGroup } from "./view";
import { laneHit } from "./hits";

// Lines of the selected device: 0 target, 1 position (0, 0.5, 1 s), 2–4 X/Y/Z (X: 0, 1 s;
// Y: 0.5 s), 5 rotation, 6 scale (1, 2 s), 7 opacity.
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
const x = (t: number, pps = 450) => t * pps + 26;
const hit = (px: number, py: number, pps = 450) => {
  const h = laneHit(lines, pps, px, py);
  return h ? `${h.kind} ${h.line} ${h.index}` : null;
};

describe("lane hit-testing", () => {
  it.each([
    ["a group diamond's centre", [x(0.5), y(1) + 14], "diamond 1 1"],
    ["a group diamond is 12 px wide", [x(0.5) - 6, y(1) + 14], "diamond 1 1"],
    ["just right of it, before the segment's 10 px inset", [x(0.5) + 6, y(1) + 14], null],
    ["above a group diamond's box", [x(0.5), y(1) + 7.9], null],
    ["a path diamond is 10 px wide", [x(1) + 4.9, y(2) + 14], "diamond 2 1"],
    ["past a path diamond where a group one would still be", [x(1) + 5.5, y(2) + 14], null],
    ["a segment line's band", [300, y(1) + 14], "segment 1 1"],
    ["the easing button, centred on the segment", [363, y(1) + 7.5], "ease 1 1"],
    ["the easing button reaches 1 px beyond the band", [363, y(1) + 20.5], "ease 1 1"],
    ["below the easing button", [363, y(1) + 21.5], null],
    ["a path lane has no easing button", [x(0.5), y(2) + 7.5], null],
    ["a path lane's segment", [x(0.5), y(2) + 10], "segment 2 0"],
    ["before the first key", [x(0) - 10, y(6) + 14], null],
    ["after the last key", [x(2) + 20, y(6) + 14], null],
    ["a target line", [x(0.5), y(0) + 14], null],
    ["a lane without keys", [x(0.5), y(5) + 14], null],
    ["beyond the last line", [x(1), y(8) + 14], null],
  ] as const)("%s", (_label, [px, py], found) => {
    expect(hit(px, py)).toBe(found);
  });

  it.each([
    // pps 25: 25 px between the keys, a 5 px line and no easing button
    ["under 28 px: no easing button", [63.5, y(6) + 7.5, 25], null],
    ["under 28 px: the line is still there", [63.5, y(6) + 14, 25], "segment 6 0"],
    // pps 18: 18 px between the keys, no line at all
    ["under 20 px: no line between the diamonds", [53, y(6) + 14, 18], null],
    // pps 8: the boxes overlap; the later diamond is on top
    ["overlapping diamonds: the later one", [38, y(6) + 14, 8], "diamond 6 1"],
    [
      "overlapping diamonds: the earlier one outside the overlap",
      [30, y(6) + 14, 8],
      "diamond 6 0",
    ],
  ] as const)("%s", (_label, [px, py, pps], found) => {
    expect(hit(px, py, pps)).toBe(found);
  });
});
