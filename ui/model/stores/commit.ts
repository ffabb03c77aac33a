/**
 * Records one history step: the project as it is now, under a label, on the undo stack (the
 * oldest step goes beyond the limit), and the redo stack emptied. Only `model/edits.ts` may
 * import this (a lint rule says so): every other caller goes through its undoable edits and
 * gestures, so a step is never recorded apart from the edit it undoes.
 */
import { pushPast } from "../history";
import type { ProjectStore } from "./project";

export function commitStep(store: ProjectStore, label: string): void {
  const { project, past } = store.getState();
  store.setState({ past: pushPast(past, { project, label }), future: [] });
}
