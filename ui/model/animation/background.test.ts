import { describe, expect, it } from "vitest";
import { backgroundChannels, channelsToHex, hexToChannels } from "./background";

describe("hex colours as channels", () => {
  it.each<[string, number[]]>([
    ["#1c1c1e", [28, 28, 30]],
    ["1C1C1E", [28, 28, 30]],
    ["  #ff8000 ", [255, 128, 0]],
    ["#fff", [0, 0, 0]],
    ["#12345g", [0, 0, 0]],
    ["##123456", [0, 0, 0]],
    ["#1234567", [0, 0, 0]],
    ["", [0, 0, 0]],
  ])("%j parses to %j", (text, channels) => {
    expect(hexToChannels(text)).toEqual(channels);
  });

  it.each<[number[], string]>([
    [[28, 28, 30], "#1C1C1E"],
    [[255.6, -3, 127.5], "#FF0080"],
    [[Number.NaN, 0, 300], "#0000FF"],
  ])("%j writes as %s", (channels, hex) => {
    expect(channelsToHex(channels)).toBe(hex);
  });

  it("derives the channel record from each kind of background", () => {
    expect(backgroundChannels({ type: "transparent" })).toEqual({
      color: [28, 28, 30],
      from: [28, 28, 30],
      to: [28, 28, 30],
      angle: 0,
    });
    expect(
      backgroundChannels({ type: "gradient", from: "#4c6ef5", to: "#c084fc", angle: 135 }),
    ).toEqual({ color: [28, 28, 30], from: [76, 110, 245], to: [192, 132, 252], angle: 135 });
  });
});
