/**
 * What the shell keeps of the open document while the page runs, so that a page that dies
 * can be reloaded with the same document: the file or draft its automatic saves write, and
 * the edits made since the last write (what reopening will not bring back).
 */
import type { Project } from "../project";

export interface PageSession {
  /** The file the project belongs to. */
  path: string | null;
  /** The draft that keeps the work of a project without a file. */
  draftId: string | null;
  home: boolean;
  /**
   * Labels of the edits since the project was last written, oldest first; null when they
   * cannot be told apart any more (history undone past the write or dropped).
   */
  unsaved: string[] | null;
}

interface Step {
  project: Project;
  label: string;
}

/**
 * The edits between the written project and the current one: each history step holds the
 * project as it was before its edit, so the steps from the written project on are unsaved.
 * Nothing written yet means every step is.
 */
export function unsavedEdits(
  past: readonly Step[],
  current: Project,
  written: Project | null,
): string[] | null {
  if (written === current) return [];
  if (written === null) return past.map((s) => s.label);
  for (let i = past.length - 1; i >= 0; i--) {
    if (past[i].project === written) return past.slice(i).map((s) => s.label);
  }
  return null;
}
