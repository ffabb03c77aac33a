/**
 * The direct frame path: inside the desktop shell a web-process extension gives the page
 * `window.__PRAVELIN_FRAMES__`, which writes a frame's bytes where they lie straight into
 * the encoder's input, with no copy through the command bridge. Without it (a plain
 * browser, or the extension not installed) the frames go through the `prores_frame`
 * command as before.
 */

/** What the extension defines; every call answers through `done`, with an error text or null. */
interface FramesApi {
  open(done: (error: string | null) => void): void;
  write(frame: ArrayBufferView | ArrayBuffer, done: (error: string | null) => void): void;
  close(done: (error: string | null) => void): void;
}

function api(): FramesApi | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { __PRAVELIN_FRAMES__?: FramesApi }).__PRAVELIN_FRAMES__;
}

/** A write refused by the encoder's pipe; the shell turns it into the encoder's own message. */
export class DirectWriteError extends Error {
  override name = "DirectWriteError";
}

function call(run: (done: (error: string | null) => void) => void): Promise<void> {
  return new Promise((resolve, reject) =>
    run((error) => (error === null ? resolve() : reject(new DirectWriteError(error)))),
  );
}

export interface DirectFrames {
  /** Resolves when the frame's bytes are in the encoder's input; the frame must not change meanwhile. */
  write(frame: Uint8Array): Promise<void>;
  /** Closes the page's end of the encoder's input (after the last write). */
  close(): Promise<void>;
}

/**
 * Takes over the running encoder's input, or null when the direct path is not there
 * (the caller then sends frames through the command bridge).
 */
export async function openDirectFrames(): Promise<DirectFrames | null> {
  const frames = api();
  if (!frames) return null;
  await call((done) => frames.open(done));
  return {
    write: (frame) => call((done) => frames.write(frame, done)),
    close: () => call((done) => frames.close(done)),
  };
}
