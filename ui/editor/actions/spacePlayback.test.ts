import { describe, expect, it } from "vitest";
import { createSpaceTap } from "./spacePlayback";

const key = (extra: { repeat?: boolean; target?: unknown } = {}) => ({
  code: "Space",
  repeat: extra.repeat ?? false,
  target: (extra.target ?? null) as EventTarget | null,
  preventDefault() {},
});
const field = { tagName: "INPUT", type: "text", isContentEditable: false };

describe("Space: a tap plays, a hold pans", () => {
  type Step = ["down", number, object?] | ["up", number] | ["press"] | ["blocked-down", number];
  it.each<[string, Step[], boolean]>([
    [
      "a quick tap",
      [
        ["down", 0],
        ["up", 120],
      ],
      true,
    ],
    [
      "a tap with key repeat",
      [
        ["down", 0],
        ["down", 30, { repeat: true }],
        ["up", 300],
      ],
      true,
    ],
    [
      "a long hold",
      [
        ["down", 0],
        ["up", 800],
      ],
      false,
    ],
    ["a pan drag while held", [["down", 0], ["press"], ["up", 200]], false],
    [
      "typing a space in a field",
      [
        ["down", 0, { target: field }],
        ["up", 80],
      ],
      false,
    ],
    [
      "a dialog swallowing the key-down",
      [
        ["blocked-down", 0],
        ["up", 80],
      ],
      false,
    ],
    ["a release whose press was never seen", [["up", 80]], false],
  ])("%s", (_name, steps, plays) => {
    const tap = createSpaceTap();
    let result = false;
    for (const step of steps) {
      if (step[0] === "down") tap.down(key(step[2]), step[1], false);
      else if (step[0] === "blocked-down") tap.down(key(), step[1], true);
      else if (step[0] === "press") tap.cancel();
      else result = tap.up(key(), step[1]);
    }
    expect(result).toBe(plays);
  });
});
