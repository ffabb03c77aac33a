/**
 * Where an export goes, settled before any frame is drawn: the save dialog (unless the run
 * was given a path), then proof that a file can be created in that folder, so a dismissed
 * dialog or a folder that cannot be written costs nothing.
 */
import type { ExportShell } from "./bridge";
import { openFileStream } from "./fileStream";
import { formatInfo, type ExportFormat } from "./formats";
import { askMoviePath } from "./save";

/**
 * The destination path, or null when the file will be a browser download (outside the app,
 * where only ProRes has no way out: it fails with "only in the app").
 */
export async function chooseDestination(
  shell: ExportShell,
  base: string,
  format: ExportFormat,
  given?: string,
): Promise<string | null> {
  if (given) return given;
  if (!shell.available() && format !== "prores") return null;
  const { extension } = formatInfo(format);
  return askMoviePath(`${base}.${extension}`, extension, shell);
}

/**
 * Fails with the shell's reason ("não foi possível criar o arquivo: Permission denied") when
 * no file can be created beside `path`. The hidden file it makes to find out is removed.
 */
export async function checkWritable(shell: ExportShell, path: string): Promise<void> {
  const probe = await openFileStream(shell, path);
  await probe.abort();
}

/** Lets the result view play or show the file just written, wherever it lies. */
export async function allowPreview(shell: ExportShell, path: string): Promise<void> {
  if (!shell.available()) return;
  // Without it the result view falls back to the still: nothing worth failing the run for.
  await shell.invoke("preview_allow", { path }).catch(() => {});
}
