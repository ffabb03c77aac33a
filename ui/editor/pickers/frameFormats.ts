/** How the frame-format picker shows the formats. */
import { frameFormats, type FrameFormat } from "../../model/project";

export const THUMB_WIDTH = 76;
export const THUMB_HEIGHT = 48;

/** The format's pt-BR label, or null when the key is none of the list. */
export function formatLabel(key: string): string | null {
  return frameFormats.find((f) => f.key === key)?.label ?? null;
}

/** "Tela 16:9" → "Tela": the picture already says the ratio. */
export function formatShortLabel(label: string): string {
  return label.replace(/\s*\d+:\d+$/, "");
}

/** The format's frame at its proportions inside 76 × 48. */
export function formatThumb(format: Pick<FrameFormat, "width" | "height">) {
  const scale = Math.min(THUMB_WIDTH / format.width, THUMB_HEIGHT / format.height);
  return { width: format.width * scale, height: format.height * scale };
}
