import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeRecording } from "./fakeRecording";
import type { SiteFrameCache } from "./siteFrameCache";
import { SiteScreenTexture } from "./siteTexture";

/** A live screen on the fake recording whose uploads come out as `answers` say (then good). */
function screenOf(answers: boolean[]) {
  const { cache, site } = fakeRecording(10);
  const checked: unknown[] = [];
  let shown = 0;
  const screen = new SiteScreenTexture(site, {
    invalidate: () => shown++,
    cache: cache as unknown as SiteFrameCache,
    check: (texture) => {
      checked.push(texture.image);
      return answers.shift() ?? true;
    },
  });
  /** Follows `siteTime` and waits until the frame is on the texture. */
  const showAt = async (siteTime: number) => {
    const before = shown;
    screen.setSiteTime(siteTime);
    await vi.waitFor(() => expect(shown).toBeGreaterThan(before));
  };
  return { screen, checked, showAt };
}

afterEach(() => vi.restoreAllMocks());

describe("site screen texture uploads", () => {
  it.each([
    ["a good upload", [true], 1],
    ["an empty upload, then a good one", [false, true], 2],
    ["uploads that stay empty", [false, false, false], 3],
  ])("checks each new frame's upload: %s", async (_case, answers, uploads) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { screen, checked, showAt } = screenOf(answers);
    await showAt(0.2);
    const frame = screen.texture.image as { time: number };
    expect(frame.time).toBeCloseTo(2, 5);
    expect(checked).toEqual(Array(uploads).fill(frame));
    expect(screen.texture.source.version).toBe(uploads);

    // The same instant again neither uploads nor checks: a shown frame costs nothing more,
    // and one that stayed empty is not retried in a loop.
    screen.setSiteTime(0.2);
    await new Promise((done) => setTimeout(done, 20));
    expect(checked).toHaveLength(uploads);
    expect(screen.texture.source.version).toBe(uploads);

    // A new frame is checked again.
    await showAt(0.5);
    expect(checked.slice(uploads)).toEqual([screen.texture.image]);
    expect(screen.texture.image).not.toBe(frame);
    screen.dispose();
  });
});
