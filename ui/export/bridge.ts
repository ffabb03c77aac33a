import type { DirectFrames, FrameTarget } from "./framePath";

/**
 * What the export pipeline needs from the desktop shell, as a narrow interface that the
 * shell module implements. Outside the shell `available()` is false and only the
 * browser paths (downloads, in-page encoders) are used.
 */
export interface SaveFilter {
  name: string;
  extensions: string[];
}

export interface ExportShell {
  available(): boolean;
  /** A command with a JSON object of arguments; rejects with the shell's error text. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** A command whose argument is a raw binary body, with named arguments beside it. */
  invokeBinary<T = unknown>(
    command: string,
    body: Uint8Array,
    args?: Record<string, unknown>,
  ): Promise<T>;
  /** A destination path, or null when the dialog was dismissed. */
  saveDialog(defaultPath: string, filters: SaveFilter[]): Promise<string | null>;
  /** Writes the whole file; a failure leaves any previous file as it was. */
  writeBinaryFile(path: string, bytes: Uint8Array): Promise<void>;
  /** The running encoder's input (ProRes unless named) for the page itself, or null (frames then go by command). */
  openDirectFrames?(target?: FrameTarget): Promise<DirectFrames | null>;
}

/** The stand-in used until start-up connects the real shell: a plain browser. */
export const noShell: ExportShell = {
  available: () => false,
  invoke: () => Promise.reject("sem aplicativo"),
  invokeBinary: () => Promise.reject("sem aplicativo"),
  saveDialog: () => Promise.resolve(null),
  writeBinaryFile: () => Promise.reject("sem aplicativo"),
};

let current: ExportShell = noShell;

export function setExportShell(shell: ExportShell) {
  current = shell;
}

export function exportShell(): ExportShell {
  return current;
}
