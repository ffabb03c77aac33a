/**
 * The undo step of a value control: a burst of changes (typing, arrow keys, a drag) records one
 * step, and the burst ends once the control has been quiet for a while.
 */
import { createBurst } from "../../model/edits";
import type { EditorStore } from "../../model/editorStore";

export const FIELD_QUIET_MS = 700;
export const DEFAULT_FIELD_HISTORY = "editar valor";

export interface FieldHistory {
  /** Runs one change, inside the current burst when the control records history. */
  change(run: () => void): void;
  /** Ends the burst now. */
  flush(): void;
}

/** With no label the changes run as they come and leave the history alone. */
export function createFieldHistory(
  store: EditorStore,
  label: string | null,
  quietMs = FIELD_QUIET_MS,
): FieldHistory {
  if (!label) return { change: (run) => run(), flush: () => {} };
  const burst = createBurst(store, label, quietMs);
  return { change: (run) => burst.apply(run), flush: () => burst.flush() };
}
