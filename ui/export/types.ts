/** Records shared by the export pipeline and its writers. */
import type { ExportFormat } from "./formats";

/** One exclusive renderer of finished frames at the output size (made by the compositor). */
export interface FrameRenderer {
  readonly canvas: HTMLCanvasElement | OffscreenCanvas;
  readonly width: number;
  readonly height: number;
  prepareAt(t: number): Promise<void>;
  renderAt(t: number): void;
  /**
   * The last rendered frame as straight RGBA rows, top to bottom, no padding, in a new buffer
   * each call; the copy starts at once, so the next frame may render before it resolves.
   */
  readPixels(): Promise<Uint8Array>;
  /** Hands back a frame `readPixels` gave once nothing reads it any more, for later reads to reuse. */
  release?(frame: Uint8Array): void;
  /** Waits until the GPU has drawn the last frame without reading it back, where that can be done. */
  finishGpu?(): void;
  dispose(): void;
}

export interface ExportProgress {
  /** 0…1. */
  ratio: number;
  /** Frames done, counted from 1. */
  frame: number;
  total: number;
}

export interface ExportResult {
  blob: Blob;
  filename: string;
  mimeType: string;
  /** Set when the result was already written there as it was made (the blob is then empty). */
  path?: string;
}

export interface WriterOptions {
  format: ExportFormat;
  fps: number;
  times: number[];
  onProgress?: (progress: ExportProgress) => void;
  signal?: AbortSignal;
}

export function progressAfter(i: number, total: number): ExportProgress {
  return { ratio: (i + 1) / total, frame: i + 1, total };
}
