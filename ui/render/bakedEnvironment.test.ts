import { describe, expect, it } from "vitest";
import { decodeBakedEnvironment, encodeBakedEnvironment } from "./bakedEnvironment";

const env = {
  width: 6,
  height: 4,
  texels: Uint16Array.from({ length: 6 * 4 * 4 }, (_, i) => (i * 2654435761) & 0xffff),
};
const good = encodeBakedEnvironment(env);

function edited(edit: (bytes: Uint8Array, view: DataView) => void, bytes = good): Uint8Array {
  const copy = bytes.slice();
  edit(copy, new DataView(copy.buffer));
  return copy;
}

describe("baked environment file", () => {
  it("gives back the texels it was made from", () => {
    expect(decodeBakedEnvironment(good)).toEqual(env);
  });

  it.each([
    ["empty", new Uint8Array(0), "não é um ambiente"],
    ["another file", new TextEncoder().encode("<!doctype html><title>404</title>"), "não é um"],
    ["a newer version", edited((b) => (b[4] = 2)), "versão 2"],
    ["no width", edited((_, v) => v.setUint32(8, 0, true)), "fora dos limites"],
    ["a size past the limit", edited((_, v) => v.setUint32(12, 1 << 30, true)), "fora dos limites"],
    ["a larger size than its data", edited((_, v) => v.setUint32(12, 8, true)), "truncados"],
    ["cut short", good.subarray(0, good.length - 20), ""],
    ["garbled data", edited((b) => b.fill(0xa5, 18, 40)), ""],
  ])("refuses %s", (_, bytes, why) => {
    const result = decodeBakedEnvironment(bytes);
    expect(typeof result).toBe("string");
    expect(result).toContain(why);
  });
});
