/**
 * What can be exported and at which size: the movie formats in their fixed order, the size
 * presets, the output size and the list of frame times of a run.
 */
import { safeBaseName } from "../model/files/fileNames";

export type ExportFormat = "prores" | "mp4" | "webm-alpha" | "png-sequence";
export type ExportTarget = "video" | "image";
export type ImageFormat = "png" | "jpeg";

export interface FormatInfo {
  value: ExportFormat;
  label: string;
  extension: string;
  alpha: boolean;
  hint: string;
  /** Bits per pixel per frame, for the size estimate only. */
  sizeFactor: number;
}

/** In list order: the dialog's order and the order of the fallback when a format is refused. */
export const EXPORT_FORMATS: readonly FormatInfo[] = [
  {
    value: "prores",
    label: "ProRes 4444",
    extension: "mov",
    alpha: true,
    hint: "Fundo transparente. Abre no Final Cut, Premiere e After Effects.",
    sizeFactor: 0.55,
  },
  {
    value: "mp4",
    label: "H.264",
    extension: "mp4",
    alpha: false,
    hint: "Compatível com tudo. Sem transparência.",
    sizeFactor: 0.08,
  },
  {
    value: "webm-alpha",
    label: "VP9",
    extension: "webm",
    alpha: true,
    hint: "Transparente e leve para a web.",
    sizeFactor: 0.1,
  },
  {
    value: "png-sequence",
    label: "Sequência PNG",
    extension: "zip",
    alpha: true,
    hint: "Máxima fidelidade, com alpha.",
    sizeFactor: 2.2,
  },
];

export function formatInfo(format: ExportFormat): FormatInfo {
  const info = EXPORT_FORMATS.find((f) => f.value === format);
  if (!info) throw new Error(`Formato desconhecido: ${String(format)}`);
  return info;
}

export function isExportFormat(value: unknown): value is ExportFormat {
  return EXPORT_FORMATS.some((f) => f.value === value);
}

/** Size presets: the output HEIGHT in pixels. */
export const RESOLUTIONS = [
  { value: 360, label: "Miniatura" },
  { value: 720, label: "720p" },
  { value: 1080, label: "1080p" },
  { value: 1440, label: "2K" },
  { value: 2160, label: "4K" },
  { value: 4320, label: "8K" },
] as const;

export const FRAME_RATES = [24, 30, 60, 120] as const;

/** Nearest even whole number, halves going up, never below 2 (encoders need even sides). */
function even(x: number): number {
  return Math.max(2, 2 * Math.floor(x / 2 + 0.5));
}

export function outputSizeFor(
  project: { outputWidth: number; outputHeight: number },
  resolution: number,
): { width: number; height: number } {
  const aspect = project.outputWidth / project.outputHeight;
  return { width: even(resolution * aspect), height: even(resolution) };
}

export function frameCount(duration: number, fps: number): number {
  return Math.max(1, Math.floor(duration * fps + 0.5));
}

/** Frame indices from `first` to `last`, both included. */
export interface FrameSpan {
  first: number;
  last: number;
}

/** Frame i at i / fps seconds; the end time itself is never a frame. */
export function frameTimes(duration: number, fps: number): number[] {
  return Array.from({ length: frameCount(duration, fps) }, (_, i) => i / fps);
}

/**
 * The base of every exported file name (movies, stills, the ZIP and its frames): the project
 * name made safe as one path part, or "Pravelin" when nothing of it is left.
 */
export function exportBaseName(project: { name: string }): string {
  return safeBaseName(project.name, "Pravelin");
}

/** Rough size of the output in bytes, shown before exporting. */
export function estimateBytes(
  format: ExportFormat,
  size: { width: number; height: number },
  duration: number,
  fps: number,
): number {
  return (size.width * size.height * frameCount(duration, fps) * formatInfo(format).sizeFactor) / 8;
}
