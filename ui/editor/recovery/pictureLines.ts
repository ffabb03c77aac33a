/**
 * The project's pictures that could not be opened, as lines for the notice: where each one
 * sits and why (its reason is a pt-BR text with parameters, translated where shown).
 */
import type { Project } from "../../model/project";

export interface PictureLine {
  /** pt-BR, with {aparelho} for the device's name. */
  where: string;
  name: string;
  reason: { text: string; params: Record<string, string | number> };
}

type Lookup = (
  url: string,
) => { text: string; params: Record<string, string | number> } | undefined;

export function pictureLines(project: Project, problemOf: Lookup): PictureLine[] {
  const lines: PictureLine[] = [];
  const add = (where: string, name: string, url: string | undefined) => {
    const reason = url ? problemOf(url) : undefined;
    if (reason) lines.push({ where, name, reason });
  };
  if (project.background.type === "image") add("Fundo", "", project.background.src);
  for (const d of project.devices) {
    add("Tela de {aparelho}", d.name, d.media.type === "image" ? d.media.src : undefined);
    add(
      "Tela externa de {aparelho}",
      d.name,
      d.coverMedia?.type === "image" ? d.coverMedia.src : undefined,
    );
  }
  return lines;
}
