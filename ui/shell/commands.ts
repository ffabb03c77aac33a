// Typed wrappers for every command the shell answers.
import { invoke, listen, type BinaryBody, type Unlisten } from "./bridge";
import type { ExportJob, ProresBeginArgs, Progresso, RecordSiteArgs } from "./types";

/** Tells the shell the interface is up: the splash closes and the main window shows. */
export const appReady = () => invoke<null>("app_ready");

/** The file the desktop asked us to open, taken out of the shell (null when none). */
export const pendingOpen = () => invoke<string | null>("pending_open");

/**
 * A project file's text. The shell refuses what cannot be a project (not a regular file,
 * larger than any project, not starting as a JSON object) before reading it whole.
 */
export const projectRead = (path: string) => invoke<string>("project_read", { path });

/** The headless job, taken out of the shell (null when none or already taken). */
export const exportJob = () => invoke<ExportJob | null>("export_job");

/** Reports a headless job's outcome; the application exits right after. */
export const exportDone = (ok: boolean, message: string) =>
  invoke<null>("export_done", { ok, message });

export const proresAvailable = () => invoke<boolean>("prores_available");
export const proresBegin = (args: ProresBeginArgs) => invoke<null>("prores_begin", { ...args });
/** One RGBA frame of exactly width × height × 4 bytes. */
export const proresFrame = (frame: BinaryBody) => invoke<null>("prores_frame", frame);
/** Resolves with the number of frames written. */
export const proresFinish = () => invoke<number>("prores_finish");
export const proresAbort = () => invoke<null>("prores_abort");

export const wallpapersDir = () => invoke<string>("wallpapers_dir");
/** Resolves with the number of files downloaded. */
export const wallpapersSync = (nomes: string[]) => invoke<number>("wallpapers_sync", { nomes });

export const modelosEmCache = () => invoke<string[]>("modelos_em_cache");
export const modeloEmCache = (id: string) => invoke<boolean>("modelo_em_cache", { id });
/** The model file's bytes (downloaded and cached first when needed). */
export const modeloBytes = (id: string) => invoke<ArrayBuffer>("modelo_bytes", { id });

export const recordAvailable = () => invoke<boolean>("record_available");
/** The recorded MP4's bytes. */
export const recordSite = (args: RecordSiteArgs) => invoke<ArrayBuffer>("record_site", { ...args });

/** Model download progress. */
export const onModeloProgresso = (handler: (p: Progresso) => void): Unlisten =>
  listen<Progresso>("modelo:progresso", handler);

/** A file waits to be collected with `pendingOpen`. */
export const onFileOpened = (handler: () => void): Unlisten => listen("file-opened", handler);
