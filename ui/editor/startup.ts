// Duties the application frame starts once, when its root view first mounts.
import { setExportShell, type ExportShell } from "../export/bridge";
import { connectFilesAndExport, startFileAndExportDuties } from "../export/connect";
import { openDirectFrames } from "../export/framePath";
import { documentStore, flushGravacao } from "../model/files/document";
import { translate } from "../model/i18n";
import {
  appReady,
  exit,
  inDesktopShell,
  invoke,
  onCloseRequested,
  onSessionEnding,
  saveDialog,
  translateDialogButtonsWith,
  warmUpMedia,
  writeFile,
  type CloseRequestedEvent,
} from "../shell";
import { recoverFromPageLoss, reportPageSession } from "./recovery";
import { startUpdateWatch } from "./update";
import { markStart } from "../render/startMarks";

/** How long after the first mount the shell is told the interface is ready. */
export const APP_READY_DELAY_MS = 900;

/** What a save at the end of the session gives the thumbnail, of the shell's few seconds. */
const SESSION_END_THUMBNAIL_MS = 800;

const desktopExportShell: ExportShell = {
  available: () => true,
  invoke: (command, args) => invoke(command, args ?? {}),
  invokeBinary: (command, body, args) => invoke(command, body, { args }),
  saveDialog: (defaultPath, filters) => saveDialog({ defaultPath, filters }),
  writeBinaryFile: async (path, bytes) => {
    await writeFile(path, bytes);
  },
  openDirectFrames,
};

/**
 * A close request on the main window: in the editor, save pending work and go home instead;
 * on the home screen the window closes once every save in progress has finished.
 */
export async function handleWindowClose(event: CloseRequestedEvent): Promise<void> {
  const document = documentStore.getState();
  if (document.home) {
    // A save started on the way home may still be writing: the window waits for it.
    await flushGravacao();
    return;
  }
  event.preventDefault();
  await document.closeFile();
}

let started = false;
let readyTimer: ReturnType<typeof setTimeout> | undefined;

/**
 * Starts the duties that belong to the desktop shell; outside it, does
 * nothing. A headless run skips what only a user at the window needs. Safe
 * to call from an effect that runs twice: the returned function undoes what
 * has not happened yet.
 */
export function startShellDuties({ headless = false } = {}): () => void {
  // The document and export stores work in a plain browser too.
  connectFilesAndExport();
  markStart("interface montada");
  if (started || !inDesktopShell()) return () => {};
  started = true;
  // Before anything can reach WebCodecs. A headless run leaves it to the export, which does
  // it before its first WebCodecs use: a ProRes or PNG export never sets the media stack up.
  if (!headless) warmUpMedia();
  setExportShell(desktopExportShell);
  // After a page crash the shell reloaded the interface: reopen what was open, then keep
  // the shell told what is open from here on.
  const shellInvoke = (command: string, args?: Record<string, unknown>) =>
    invoke(command, args ?? {});
  void recoverFromPageLoss(shellInvoke).finally(() => reportPageSession(shellInvoke));
  // Files handed over by the system, and a headless export job if there is one.
  startFileAndExportDuties();
  onCloseRequested(handleWindowClose);
  translateDialogButtonsWith(translate);
  // Edits younger than the automatic save's delay would be lost to a logout or a kill.
  onSessionEnding(async () => {
    await flushGravacao(SESSION_END_THUMBNAIL_MS);
    await exit(1);
  });
  // A headless run shows no notice and ends with its export.
  if (!headless) startUpdateWatch();
  readyTimer = setTimeout(() => {
    readyTimer = undefined;
    // The splash falls back on its own timer, so a failure here changes nothing.
    appReady().catch(() => {});
  }, APP_READY_DELAY_MS);
  return () => {
    if (readyTimer !== undefined) {
      clearTimeout(readyTimer);
      readyTimer = undefined;
      started = false;
    }
  };
}
