/**
 * What in a project can never be drawn, told from the project alone: devices of models this
 * release does not know, media of kinds it does not know, pictures and recordings that would
 * have to come from the network, and frames too narrow or too wide to draw. A headless export
 * fails at once with the first of these instead of waiting for a scene that cannot be ready.
 */
import { findDeviceModel } from "../catalog";
import type { Project } from "../project";

/** The widest frame, and by the same ratio the tallest (no preset comes near). */
export const MAX_FRAME_ASPECT = 16;

export const REMOTE_PICTURE = "Imagens da internet não são abertas a partir de projetos.";
export const UNKNOWN_MODEL = "Device model desconhecido: ";

const REMOTE = /^\s*(https?:)?\/\//i;
/** Where a picture of a project may come from: embedded, or the application's own schemes. */
const LOCAL = /^(data:|blob:|asset:|app:|\/(?!\/))/i;

/**
 * Why a picture or recording address of a project cannot be loaded, or null. Remote
 * addresses are never fetched: opening a project must not reach the network.
 */
export function sourceProblem(src: string): string | null {
  if (REMOTE.test(src)) return REMOTE_PICTURE;
  if (!LOCAL.test(src)) return "Não foi possível abrir a imagem.";
  return null;
}

/** The first reason the project cannot be drawn, in pt-BR, or null. */
export function sceneProblem(project: Project): string | null {
  const ratio = project.outputWidth / project.outputHeight;
  if (!(ratio <= MAX_FRAME_ASPECT && ratio >= 1 / MAX_FRAME_ASPECT)) {
    return `proporção do quadro fora do alcance: ${project.outputWidth}×${project.outputHeight} (até ${MAX_FRAME_ASPECT}:1)`;
  }
  const background = project.background;
  if (background.type === "image" && background.src) {
    const why = sourceProblem(background.src);
    if (why) return `imagem de fundo: ${why}`;
  }
  for (const device of project.devices) {
    if (!device.visible) continue;
    const name = device.name || device.modelId;
    if (!findDeviceModel(device.modelId)) return UNKNOWN_MODEL + device.modelId;
    const media = device.media as { type: unknown; src?: unknown; video?: unknown };
    const cover = device.coverMedia as { type: unknown; src?: unknown } | undefined;
    if (media.type !== "none" && media.type !== "image" && media.type !== "site") {
      return `tela de ${name}: tipo de mídia desconhecido: ${String(media.type)}`;
    }
    if (cover && cover.type !== "none" && cover.type !== "image") {
      return `tela externa de ${name}: tipo de mídia desconhecido: ${String(cover.type)}`;
    }
    for (const [where, src] of [
      ["tela", media.type === "image" ? media.src : media.type === "site" ? media.video : null],
      ["tela externa", cover?.type === "image" ? cover.src : null],
    ] as const) {
      if (src === null || src === undefined) continue;
      const why = typeof src === "string" ? sourceProblem(src) : "Não foi possível abrir a imagem.";
      if (why) return `${where} de ${name}: ${why}`;
    }
  }
  return null;
}
