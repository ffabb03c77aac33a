import { Texture } from "three";
import { describe, expect, it } from "vitest";
import type { EvaluatedScene } from "../../model/animation";
import { device } from "../../model/testing/builders";
import { prepareSiteFrames, SITE_FRAME_UNAVAILABLE, SiteFrameSwapper } from "./exportFrames";
import { fakeRecording } from "./fakeRecording";
import { closeFrame } from "./frames";

/** A device showing the fake recording, its live screen texture, and the export's swapper. */
function exportOf(options: { fail?: string; check?: (texture: Texture) => boolean } = {}) {
  const { cache, site } = fakeRecording(10, options);
  const screen = device({ media: site, siteTime: 0 });
  const texture = new Texture();
  const sources = () => cache;
  const swapper = new SiteFrameSwapper(
    new Map([[screen.id, { texture }]]),
    sources,
    options.check ?? null,
  );
  const sceneAt = (siteTime: number) =>
    ({ devices: [{ ...screen, siteTime }] }) as unknown as EvaluatedScene;
  const frameAt = async (siteTime: number) => {
    await prepareSiteFrames(sceneAt(siteTime), sources);
    swapper.pose(sceneAt(siteTime));
  };
  return { cache, texture, swapper, sceneAt, sources, frameAt };
}

describe("site frames in exports", () => {
  it("uploads its frame at the start even when the live screen already shows it, then only on change", async () => {
    const { cache, texture, swapper, frameAt } = exportOf();
    // The live screen holds the frame of instant 0 and has uploaded it (whatever that gave).
    const live = await cache.ensure(0);
    texture.image = live;
    texture.needsUpdate = true;
    const uploads: number[] = [];
    for (const siteTime of [0, 0, 0, 0.5, 0.5, 0]) {
      const before = texture.source.version;
      await frameAt(siteTime);
      uploads.push(texture.source.version - before);
    }
    expect(uploads).toEqual([1, 0, 0, 1, 0, 1]);
    swapper.restore();
    expect(texture.image).toBe(live);
    // The next export starts afresh.
    const before = texture.source.version;
    await frameAt(0);
    expect(texture.source.version - before).toBe(1);
  });

  it.each([
    ["the decode fails", "A gravação não tem trilha de vídeo"],
    ["the frame was closed before it was posed", null],
  ])("fails the frame instead of drawing black when %s", async (_case, fail) => {
    const { cache, texture, swapper, sceneAt, sources } = exportOf(fail ? { fail } : {});
    const scene = sceneAt(0.2);
    await prepareSiteFrames(scene, sources);
    if (!fail) closeFrame(await cache.ensure(2));
    expect(() => swapper.pose(scene)).toThrow(SITE_FRAME_UNAVAILABLE);
    if (fail) expect(() => swapper.pose(scene)).toThrow(fail);
    expect(texture.source.version).toBe(0);
  });

  it("uploads again when an upload comes out empty, and fails the frame when it stays empty", async () => {
    const answers = [false, true];
    const flaky = exportOf({ check: () => answers.shift() ?? true });
    await flaky.frameAt(0);
    expect(flaky.texture.source.version).toBe(2);
    await flaky.frameAt(0); // checked and kept: not uploaded again
    expect(flaky.texture.source.version).toBe(2);

    const empty = exportOf({ check: () => false });
    await expect(empty.frameAt(0)).rejects.toThrow(/não pôde ser desenhado.*veio vazio/);
  });
});
