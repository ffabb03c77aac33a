import type { HistoryNotice } from "../../model/interfaceStore";
import type { TranslateFn } from "../../model/i18n";

/** How long the notice stays after an undo or redo. */
export const NOTICE_MS = 2200;

/**
 * A step's label in the interface language. Labels made of a kind and a name ("easing: Suave")
 * that have no entry of their own are translated part by part.
 */
export function historyLabelText(label: string, t: TranslateFn): string {
  const whole = t(label);
  if (whole !== label) return whole;
  const at = label.indexOf(": ");
  if (at < 0) return label;
  return `${t(label.slice(0, at))}: ${t(label.slice(at + 2))}`;
}

/** "Desfeito: mover device" / "Undone: move device", and the same for a redo. */
export function noticeText(notice: Pick<HistoryNotice, "kind" | "label">, t: TranslateFn): string {
  const label = historyLabelText(notice.label, t);
  return notice.kind === "undo"
    ? t("Desfeito: {label}", { label })
    : t("Refeito: {label}", { label });
}
