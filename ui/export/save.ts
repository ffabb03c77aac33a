/** Putting an export on disk: save dialog, direct write, or a browser download. */
import { exportShell, type ExportShell, type SaveFilter } from "./bridge";
import { abortError, CANCELLED } from "./errors";
import type { ExportResult } from "./types";

export const FORMAT_ONLY_IN_APP = "Este formato só está disponível no aplicativo";

const EXTENSIONS_BY_MIME: Record<string, string[]> = {
  "image/png": ["png"],
  "image/jpeg": ["jpg", "jpeg"],
  "video/mp4": ["mp4"],
  "video/webm": ["webm"],
  "application/zip": ["zip"],
};

export function saveFilterFor(result: Pick<ExportResult, "filename" | "mimeType">): SaveFilter {
  const dot = result.filename.lastIndexOf(".");
  return {
    name: result.filename.slice(dot + 1).toUpperCase(),
    extensions: EXTENSIONS_BY_MIME[result.mimeType] ?? ["*"],
  };
}

async function bytesOf(blob: Blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

/** Inside the app: the save dialog, then the write. Outside: a download; no path. */
export async function saveExportResult(
  result: ExportResult,
  shell: ExportShell = exportShell(),
): Promise<string | undefined> {
  if (!shell.available()) {
    const url = URL.createObjectURL(result.blob);
    const link = document.createElement("a");
    link.href = url;
    link.download = result.filename;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
    return undefined;
  }
  const path = await shell.saveDialog(result.filename, [saveFilterFor(result)]);
  if (!path) throw abortError(CANCELLED);
  await shell.writeBinaryFile(path, await bytesOf(result.blob));
  return path;
}

export async function askMoviePath(
  defaultName: string,
  extension: string,
  shell: ExportShell = exportShell(),
): Promise<string> {
  if (!shell.available()) throw new Error(FORMAT_ONLY_IN_APP);
  const path = await shell.saveDialog(defaultName, [
    { name: extension.toUpperCase(), extensions: [extension] },
  ]);
  if (!path) throw abortError(CANCELLED);
  return path;
}
