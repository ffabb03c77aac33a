/**
 * Decoded frames are closed exactly once and only by their owner; this record of closed
 * frames lets every holder (caches, screen textures, the frame compositor) tell whether
 * a frame it still references can be drawn.
 */
export interface ClosableFrame {
  close(): void;
}

const closedFrames = new WeakSet<object>();

export function closeFrame(frame: ClosableFrame): void {
  if (closedFrames.has(frame)) return;
  closedFrames.add(frame);
  frame.close();
}

export function isFrameClosed(frame: unknown): boolean {
  return typeof frame === "object" && frame !== null && closedFrames.has(frame);
}
