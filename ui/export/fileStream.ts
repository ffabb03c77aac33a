/**
 * A movie written to its destination while it is being made: the muxer's writes go to the
 * shell as they come (each at its byte offset), into a temporary file beside the
 * destination that is renamed over it only when the movie is complete. Memory then does
 * not grow with the movie's length, and a failed or cancelled export leaves the destination
 * as it was.
 */
import type { StreamTargetChunk } from "mediabunny";
import type { ExportShell } from "./bridge";

export interface FileStream {
  readonly writable: WritableStream<StreamTargetChunk>;
  /** Bytes handed to the shell so far. */
  readonly written: () => number;
  /** Renames the finished file over the destination. */
  finish(): Promise<void>;
  /** Removes the temporary file; the destination stays as it was. */
  abort(): Promise<void>;
}

export async function openFileStream(shell: ExportShell, path: string): Promise<FileStream> {
  const id = await shell.invoke<number>("stream_open", { path });
  let written = 0;
  let open = true;
  const writable = new WritableStream<StreamTargetChunk>({
    async write(chunk) {
      await shell.invokeBinary("stream_write", chunk.data, { id, position: chunk.position });
      written += chunk.data.byteLength;
    },
  });
  return {
    writable,
    written: () => written,
    async finish() {
      open = false;
      await shell.invoke("stream_close", { id });
    },
    async abort() {
      if (!open) return;
      open = false;
      await shell.invoke("stream_abort", { id });
    },
  };
}

/** Pieces a whole file is written in, so no single bridge call carries more. */
const BLOB_PIECE_BYTES = 4 << 20;

/** Writes a whole file built in memory (a ZIP of frames) into the stream, piece by piece. */
export async function writeBlob(file: FileStream, blob: Blob): Promise<void> {
  const writer = file.writable.getWriter();
  try {
    for (let at = 0; at < blob.size; at += BLOB_PIECE_BYTES) {
      const piece = blob.slice(at, at + BLOB_PIECE_BYTES);
      const data = new Uint8Array(await piece.arrayBuffer());
      await writer.write({ type: "write", data, position: at });
    }
  } finally {
    writer.releaseLock();
  }
}
