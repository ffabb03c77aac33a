import { describe, expect, it } from "vitest";
import { MENU_WIDTH, placeMenu, placeSubMenu } from "./menuPlacement";

const win = { width: 1280, height: 800 };
const size = { width: MENU_WIDTH, height: 300 };

describe("context menu placement", () => {
  it.each([
    ["middle: at the pointer", { x: 500, y: 300 }, { x: 500, y: 300 }],
    ["bottom-right corner: moved left and up", { x: 1275, y: 795 }, { x: 1040, y: 492 }],
    ["right edge only", { x: 1200, y: 100 }, { x: 1040, y: 100 }],
    ["bottom edge only", { x: 100, y: 700 }, { x: 100, y: 492 }],
    ["top-left corner: stays 8 px in", { x: 0, y: 0 }, { x: 8, y: 8 }],
    ["a pointer without a position: the top-left corner", { x: NaN, y: NaN }, { x: 8, y: 8 }],
  ])("%s", (_name, at, expected) => {
    const placed = placeMenu(at, size, win);
    expect(placed).toEqual(expected);
    expect(placed.x + size.width).toBeLessThanOrEqual(win.width - 8);
    expect(placed.y + size.height).toBeLessThanOrEqual(win.height - 8);
  });

  it.each([
    // entry right edge, entry top → side and position
    ["room on the right", { left: 300, right: 532, top: 100 }, "right", 532, 100],
    ["exactly fits", { left: 800, right: 1032, top: 100 }, "right", 1032, 100],
    ["one pixel too far: left", { left: 801, right: 1033, top: 100 }, "left", 569, 100],
    ["near the bottom: moved up", { left: 300, right: 532, top: 760 }, "right", 532, 652],
  ] as const)("sub-menu: %s", (_name, entry, side, x, y) => {
    expect(placeSubMenu(entry, 140, win)).toEqual({ side, x, y });
  });
});
