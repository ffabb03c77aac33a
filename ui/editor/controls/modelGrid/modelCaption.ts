import { releaseYear, type DeviceModel } from "../../../model/catalog";

/** The line under a model's name: its year, and "prévia" for a model drawn as a plain shape. */
export function modelCaption(model: DeviceModel, t: (text: string) => string): string {
  const parts: string[] = [];
  const year = releaseYear(model.id);
  if (year !== undefined) parts.push(String(year));
  if (model.procedural) parts.push(t("prévia"));
  return parts.join(" · ");
}
