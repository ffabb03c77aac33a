/**
 * The direct frame path: inside the desktop shell a web-process extension gives the page
 * `window.__PRAVELIN_FRAMES__`, which writes a frame's bytes where they lie straight into
 * the encoder's input, with no copy through the command bridge. Without it (a plain
 * browser, or the extension not installed) the frames go through the encoder's own
 * command ("prores_frame", "h264_frame", "vp9_frame").
 */

/** What the extension defines; every call answers through `done`, with an error text or null. */
interface FramesApi {
  open(done: (error: string | null) => void): void;
  /** Missing from an extension older than the page. */
  openFor?(target: FrameTarget, done: (error: string | null) => void): void;
  write(frame: ArrayBufferView | ArrayBuffer, done: (error: string | null) => void): void;
  writeFrame?(
    header: Uint8Array,
    frame: ArrayBufferView | ArrayBuffer,
    done: (error: string | null) => void,
  ): void;
  close(done: (error: string | null) => void): void;
}

/** The encoders whose input the shell shares with the page. */
export type FrameTarget = "prores" | "h264" | "vp9";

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
  /** The same after a small header, which is copied (the frame is not). */
  writeFrame(header: Uint8Array, frame: Uint8Array): Promise<void>;
  /** Closes the page's end of the encoder's input (after the last write). */
  close(): Promise<void>;
}

/**
 * Takes over the input of the running encoder (ProRes unless named), or null when the
 * direct path is not there (the caller then sends frames through the command bridge).
 */
export async function openDirectFrames(
  target: FrameTarget = "prores",
): Promise<DirectFrames | null> {
  const frames = api();
  if (!frames) return null;
  if (target === "prores") await call((done) => frames.open(done));
  else if (frames.openFor && frames.writeFrame) {
    const openFor = frames.openFor.bind(frames);
    await call((done) => openFor(target, done));
  } else return null;
  return {
    write: (frame) => call((done) => frames.write(frame, done)),
    writeFrame: (header, frame) =>
      call((done) => {
        if (!frames.writeFrame) done("escrita de quadro com cabeçalho indisponível");
        else frames.writeFrame(header, frame, done);
      }),
    close: () => call((done) => frames.close(done)),
  };
}
