/**
 * The undo steps of a value control, one per gesture: a scrub is one step from press to
 * release, a typed value is one step, and held or repeated arrow keys are one step until the
 * user pauses (measured between the key events' own times, so a slow frame never splits it).
 */
import { beginGesture, createBurst, type Gesture } from "../../model/edits";
import type { EditorStore } from "../../model/editorStore";

export const FIELD_QUIET_MS = 700;
export const DEFAULT_FIELD_HISTORY = "editar valor";

export interface FieldHistory {
  /**
   * Runs one change: inside the scrub when one is going, else inside the current burst.
   * `at` is when its input happened (the event's `timeStamp`); now when left out.
   */
  change(run: () => void, at?: number): void;
  /** A press begins a scrub: every change until `endScrub` is one step. */
  beginScrub(): void;
  endScrub(): void;
  /** Ends the burst now: the next change records a new step (a typed value stands alone). */
  flush(): void;
}

/** With no label the changes run as they come and leave the history alone. */
export function createFieldHistory(
  store: EditorStore,
  label: string | null,
  quietMs = FIELD_QUIET_MS,
): FieldHistory {
  if (!label) {
    return { change: (run) => run(), beginScrub() {}, endScrub() {}, flush() {} };
  }
  const burst = createBurst(store, label, quietMs);
  let scrub: Gesture | null = null;
  return {
    change: (run, at) => {
      if (scrub) scrub.apply(run);
      else burst.apply(run, at);
    },
    beginScrub() {
      burst.flush();
      scrub?.end();
      scrub = beginGesture(store, label);
    },
    endScrub() {
      scrub?.end();
      scrub = null;
    },
    flush() {
      burst.flush();
    },
  };
}
