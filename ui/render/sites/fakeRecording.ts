/** A fake recording for unit tests: frames that know their time and whether they were closed. */
import type { SiteMedia } from "../../model/project";
import type { OpenedRecording, RecordingSample } from "./recordingSource";
import { SiteFrameCache } from "./siteFrameCache";

/** A decoded frame of the fake recording: it knows its time and whether it was closed. */
export class FakeFrame {
  closed = false;
  constructor(readonly time: number) {}
  close() {
    if (this.closed) throw new Error("closed twice");
    this.closed = true;
  }
}

/** A 30 fps recording whose samples are counted as they are decoded. */
export function fakeRecording(duration: number, options: { fail?: string } = {}) {
  const stats = { readers: [] as number[], decoded: 0, returned: 0 };
  const open = async (): Promise<OpenedRecording<FakeFrame>> => {
    if (options.fail) throw new Error(options.fail);
    return {
      firstTimestamp: 0,
      samples(start, end) {
        stats.readers.push(start);
        let i = Math.ceil(start * 30 - 1e-9);
        let done = false;
        return {
          async next() {
            const t = i / 30;
            if (done || t >= end || t > duration) return { done: true, value: undefined };
            i += 1;
            stats.decoded += 1;
            const sample: RecordingSample<FakeFrame> = {
              timestamp: t,
              toFrame: () => new FakeFrame(t),
              close: () => undefined,
            };
            return { done: false, value: sample };
          },
          async return() {
            done = true;
            stats.returned += 1;
            return { done: true, value: undefined };
          },
        };
      },
    };
  };
  const site: SiteMedia = {
    type: "site",
    url: "https://x.test",
    video: "",
    width: 10,
    height: 20,
    duration,
  };
  const cache = new SiteFrameCache<FakeFrame>(site, { open, releaseAfterMs: 30 });
  return { cache, stats, site };
}
