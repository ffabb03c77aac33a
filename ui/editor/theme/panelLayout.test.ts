import { expect, it } from "vitest";
import { frameLayout } from "./panelLayout";

it.each([
  [
    "movie",
    { left: 280, right: 308, top: 28, bottom: 288 },
    { left: 12, top: 12, bottom: 272, width: 240 },
    { left: 12, right: 12, bottom: 12, height: 248 },
  ],
  [
    "image",
    { left: 280, right: 308, top: 28, bottom: 28 },
    { left: 12, top: 12, bottom: 12, width: 240 },
    null,
  ],
] as const)("%s mode", (mode, viewport, left, timeline) => {
  const layout = frameLayout(mode);
  expect(layout.viewport).toEqual(viewport);
  expect(layout.left).toEqual(left);
  expect(layout.right).toEqual({ right: 12, top: 12, bottom: left.bottom, width: 268 });
  expect(layout.timeline).toEqual(timeline);
});
