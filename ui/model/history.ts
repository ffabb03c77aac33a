/**
 * The undo history: whole-project snapshots. Projects are immutable and share every untouched
 * record, so a snapshot costs only what its edit changed.
 */
import type { Project } from "./project";

export const HISTORY_LIMIT = 100;

export interface HistoryEntry {
  project: Project;
  /** Short pt-BR name of the edit; kept with the entry, shown nowhere. */
  label: string;
}

export interface History {
  past: HistoryEntry[];
  future: HistoryEntry[];
}

/** Pushes the project as it is before an edit; the oldest entry goes beyond the limit. */
export function pushPast(past: readonly HistoryEntry[], entry: HistoryEntry): HistoryEntry[] {
  const next =
    past.length >= HISTORY_LIMIT ? past.slice(past.length - HISTORY_LIMIT + 1) : past.slice();
  next.push(entry);
  return next;
}
