/**
 * Opening a recorded site for decoding: the MP4 bytes (remembered right after a recording,
 * otherwise fetched from the record's data URL) demuxed by Mediabunny, with a sample sink
 * that decodes frames by time range through WebCodecs.
 */
import { ALL_FORMATS, BufferSource, Input, VideoSampleSink } from "mediabunny";
import type { SiteMedia } from "../../model/project";
import { warmUpMedia } from "../../shell";
import type { ClosableFrame } from "./frames";

/** One decoded sample; `toFrame` makes a frame that outlives the sample. */
export interface RecordingSample<F extends ClosableFrame> {
  timestamp: number;
  toFrame(): F;
  close(): void;
}

export interface OpenedRecording<F extends ClosableFrame> {
  firstTimestamp: number;
  /** Samples in presentation order from `start` (inclusive) to `end` (exclusive). */
  samples(start: number, end: number): AsyncIterator<RecordingSample<F>>;
}

export const NO_VIDEO_TRACK = "A gravação não tem trilha de vídeo";
export const UNREADABLE_RECORDING = "A gravação não pôde ser lida";

/** Bytes of recordings made in this session, so their first use skips the data URL. */
const rememberedBytes = new WeakMap<SiteMedia, Uint8Array>();

export function rememberRecordingBytes(site: SiteMedia, bytes: Uint8Array): void {
  rememberedBytes.set(site, bytes);
}

async function recordingBytes(site: SiteMedia): Promise<Uint8Array> {
  const remembered = rememberedBytes.get(site);
  if (remembered) return remembered;
  if (!site.video.startsWith("data:")) throw new Error(UNREADABLE_RECORDING);
  let response: Response;
  try {
    response = await fetch(site.video);
  } catch {
    throw new Error(UNREADABLE_RECORDING);
  }
  return new Uint8Array(await response.arrayBuffer());
}

export async function openRecording(site: SiteMedia): Promise<OpenedRecording<VideoFrame>> {
  warmUpMedia(); // before the decoder is the first thing to touch media in the web process
  const bytes = await recordingBytes(site);
  const input = new Input({ source: new BufferSource(bytes), formats: ALL_FORMATS });
  let track;
  try {
    track = await input.getPrimaryVideoTrack();
  } catch {
    throw new Error(UNREADABLE_RECORDING);
  }
  if (!track) throw new Error(NO_VIDEO_TRACK);
  const firstTimestamp = await track.getFirstTimestamp();
  const sink = new VideoSampleSink(track);
  return {
    firstTimestamp,
    samples(start, end) {
      const source = sink.samples(start, end);
      return {
        async next() {
          const step = await source.next();
          if (step.done) return { done: true, value: undefined };
          const sample = step.value;
          return {
            done: false,
            value: {
              timestamp: sample.timestamp,
              toFrame: () => sample.toVideoFrame(),
              close: () => sample.close(),
            },
          };
        },
        async return() {
          await source.return(undefined);
          return { done: true, value: undefined };
        },
      };
    },
  };
}
