/**
 * Recording a site onto a device: the shell films the page at the screen's size in points and
 * at its pixel density, with the top safe area kept clear; the video becomes the device's
 * media as one undoable step. One recording per device at a time; recordings of different
 * devices may overlap.
 */
import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import type { DeviceModel } from "../../model/catalog";
import type { SiteMedia } from "../../model/project";
import { inDesktopShell, invoke } from "../../shell";
import { rememberRecordingBytes, UNREADABLE_RECORDING } from "./recordingSource";

/** The part of the desktop shell a recording needs. */
export interface SiteShell {
  available(): boolean;
  /** Rejects with the shell's error text. */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

const desktopShell: SiteShell = {
  available: inDesktopShell,
  invoke: (command, args) => invoke(command, args ?? {}),
};

let shell: SiteShell = desktopShell;

/** Replaces the shell (tests); null goes back to the desktop shell. */
export function setSiteShell(next: SiteShell | null): void {
  shell = next ?? desktopShell;
}

export const ONLY_IN_APP = "A gravação de sites só funciona no aplicativo";
export const HISTORY_LABEL = "gravar site";

export interface SiteRecordingState {
  url: string;
  busy: boolean;
  error: string | null;
}

/** Recordings started from the interface, per device id, for the life of the interface. */
export const siteRecordingStatus = createStore<Record<string, SiteRecordingState>>(() => ({}));
export const useSiteRecordingStatus = bindStore(siteRecordingStatus);

function setStatus(deviceId: string, state: SiteRecordingState) {
  siteRecordingStatus.setState({ [deviceId]: state });
}

/** The address to record, or null when nothing was typed. A missing scheme means https. */
export function normaliseSiteAddress(typed: string): string | null {
  const url = typed.trim();
  if (!url) return null;
  return /^https?:\/\//i.test(url) ? url : `https://${url}`;
}

/** Whether the shell can record sites; false outside it or when it cannot tell. */
export async function recordAvailable(): Promise<boolean> {
  if (!shell.available()) return false;
  try {
    return (await shell.invoke("record_available")) === true;
  } catch {
    return false;
  }
}

function asBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) {
    return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  }
  if (Array.isArray(answer) && answer.every((n) => typeof n === "number")) {
    return Uint8Array.from(answer as number[]);
  }
  throw new Error("IPC devolveu " + Object.prototype.toString.call(answer));
}

/** The recording's length from its metadata, read by a media element. */
function readDuration(bytes: Uint8Array): Promise<number> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: "video/mp4" }));
    const video = document.createElement("video");
    const done = () => {
      video.removeAttribute("src");
      video.load();
      URL.revokeObjectURL(url);
    };
    video.preload = "metadata";
    video.muted = true;
    video.onloadedmetadata = () => {
      const d = video.duration;
      done();
      if (Number.isFinite(d) && d > 0) resolve(d);
      else reject(new Error(UNREADABLE_RECORDING));
    };
    video.onerror = () => {
      done();
      reject(new Error(UNREADABLE_RECORDING));
    };
    video.src = url;
  });
}

function dataUrl(bytes: Uint8Array): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error(UNREADABLE_RECORDING));
    reader.readAsDataURL(new Blob([bytes as BlobPart], { type: "video/mp4" }));
  });
}

function messageOf(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

type ScreenEntry = Pick<DeviceModel, "screen" | "pixelRatio" | "safeAreaTop">;

/** The recorder's arguments for a screen: its size in points and its pixel density. */
export function recordingGeometry(entry: ScreenEntry) {
  const { width: W, height: H } = entry.screen;
  const P = entry.pixelRatio;
  const S = entry.safeAreaTop ?? 0;
  return {
    width: Math.round(W / P),
    height: Math.round(H / P),
    scale: P,
    safeTop: Math.round((H * S) / P),
  };
}

/**
 * Records `typed` for a device and installs it as the device's media. Failures end in the
 * device's status (shown under the address field); the device is then unchanged.
 */
export async function startSiteRecording(
  deviceId: string,
  typed: string,
  entry: ScreenEntry,
): Promise<void> {
  const url = normaliseSiteAddress(typed);
  if (url === null) return;
  if (siteRecordingStatus.getState()[deviceId]?.busy) return;
  setStatus(deviceId, { url, busy: true, error: null });
  try {
    if (!shell.available()) throw new Error(ONLY_IN_APP);
    const geometry = recordingGeometry(entry);
    const bytes = asBytes(await shell.invoke("record_site", { url, ...geometry }));
    console.info("[recordSite] recebidos", bytes.byteLength, "bytes");
    const width = Math.round(geometry.width * geometry.scale);
    const height = Math.round(geometry.height * geometry.scale);
    const duration = await readDuration(bytes);
    const video = await dataUrl(bytes);
    const media: SiteMedia = { type: "site", url, video, width, height, duration };
    rememberRecordingBytes(media, bytes);

    if (editorStore.getState().project.devices.some((d) => d.id === deviceId)) {
      undoable(editorStore, HISTORY_LABEL, (editor) =>
        editor.updateDevice(deviceId, { media, siteTime: 0 }),
      );
    }
    setStatus(deviceId, { url, busy: false, error: null });
  } catch (error) {
    setStatus(deviceId, { url, busy: false, error: messageOf(error) });
  }
}
