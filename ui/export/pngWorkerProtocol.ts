/** Messages between the page and its PNG workers. */
export interface PngJob {
  id: number;
  width: number;
  height: number;
  /** Straight RGBA rows, top to bottom; transferred to the worker and back. */
  pixels: ArrayBuffer;
}

export type PngReply =
  | { kind: "ready" }
  | { kind: "unable"; error: string }
  | { kind: "freed"; id: number; pixels: ArrayBuffer }
  | { kind: "done"; id: number; blob: Blob | null; error: string | null };
