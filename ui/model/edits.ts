/**
 * The one way to make an undoable edit: record the history step and run the action together.
 * Views never record a step apart from the change it undoes (only this module can record one).
 *
 * One gesture, one step, whatever the machine's speed: steps follow what the user did, never
 * how long the app took to handle it.
 * - `undoable`: a single change (a click, a typed value, a menu action) is one step.
 * - `beginGesture`: a press-to-release gesture (a drag) is one step, however long it lasts.
 * - `createBurst`: changes from one control without a press to bound them (wheel notches, held
 *   arrow keys) are one step until the user pauses: the pause is measured between the input
 *   events' own times, so a slow frame that delays their handling never splits the step.
 * - Edits nest: an edit run inside another (a panel edit made of several actions, an action
 *   that is itself undoable run by a gesture) joins the step of the outermost one.
 * - A step is continued only while it is still the latest: after an undo, a redo or another
 *   edit's step, the next change of a gesture or burst records a new step.
 *
 * An edit that turns out to change nothing (deleting with nothing deletable, a drag released
 * where it started) leaves the history as it was, redo list included: an undo step that undoes
 * nothing would only confuse.
 */
import type { HistoryEntry } from "./history";
import type { EditorState, EditorStore } from "./stores/joint";
import { commitStep } from "./stores/commit";

type Run<T> = (state: EditorState) => T;

/** Edits running now, per store: a step recorded by the outermost covers the nested ones. */
const running = new WeakMap<EditorStore, number>();

function inside<T>(store: EditorStore, run: Run<T>): T {
  running.set(store, (running.get(store) ?? 0) + 1);
  try {
    return run(store.getState());
  } finally {
    running.set(store, running.get(store)! - 1);
  }
}

/** A step this module recorded: what the history was before it, and its own entry. */
interface Step {
  before: EditorState;
  entry: HistoryEntry;
}

/** Records a step, unless an enclosing edit is running (its step covers this change). */
function record(store: EditorStore, label: string): Step | null {
  if ((running.get(store) ?? 0) > 0) return null;
  const before = store.getState();
  commitStep(store.tiers.project, label);
  return { before, entry: store.getState().past.at(-1)! };
}

/** Whether a step is still the one undo would take back. */
function isLatest(store: EditorStore, step: Step): boolean {
  return store.getState().past.at(-1) === step.entry;
}

function dropIfUnchanged(store: EditorStore, step: Step | null): void {
  if (!step || !isLatest(store, step)) return;
  if (store.getState().project === step.before.project) {
    store.setState({ past: step.before.past, future: step.before.future });
  }
}

/** Records one step named `label`, then runs `run` on the store's actions. */
export function undoable<T>(store: EditorStore, label: string, run: Run<T>): T {
  const step = record(store, label);
  try {
    return inside(store, run);
  } finally {
    dropIfUnchanged(store, step);
  }
}

/**
 * A drag or any other gesture made of many changes: one history step for the whole of it.
 * The step is recorded at the first change (or at once with `atPress`), so a press that moves
 * nothing records nothing.
 */
export interface Gesture {
  /** Applies one change of the gesture. */
  apply<T>(run: Run<T>): T;
  /** Ends the gesture; later `apply` calls start no new step. */
  end(): void;
  readonly recorded: boolean;
}

export function beginGesture(
  store: EditorStore,
  label: string,
  options: {
    atPress?: boolean;
    /** Keep the step even when nothing changed (a press that is itself the edit the user sees). */
    keepUnchanged?: boolean;
  } = {},
): Gesture {
  let step: Step | null = null;
  let started = false;
  let ended = false;
  const begin = () => {
    if (ended) return;
    // Undone or overtaken while still going: the rest of the gesture is a step of its own.
    if (started && step && isLatest(store, step)) return;
    if (started && !step) return;
    started = true;
    step = record(store, label);
  };
  if (options.atPress) begin();
  return {
    apply(run) {
      begin();
      return inside(store, run);
    },
    end() {
      if (ended) return;
      ended = true;
      if (!options.keepUnchanged) dropIfUnchanged(store, step);
    },
    get recorded() {
      return step !== null;
    },
  };
}

/**
 * A burst of changes from one control with no press to bound it (wheel notches, held arrow
 * keys): one step, until the user pauses for `quietMs`. Each input passes its own time `at`
 * (the event's `timeStamp`, on the clock of `performance.now()`, which is the default): the
 * pause is the gap between inputs as the user made them, not as the app got round to them.
 */
export interface Burst {
  /** Applies one change; `at` is when its input happened (the latest, for accumulated input). */
  apply<T>(run: Run<T>, at?: number): T;
  /** Notes input whose change comes later (a wheel notch applied on the next frame). */
  touch(at?: number): void;
  /** Ends the burst now, so the next change records a new step. */
  flush(): void;
}

export function createBurst(store: EditorStore, label: string, quietMs: number): Burst {
  let gesture: Gesture | null = null;
  let last = -Infinity;
  const flush = () => {
    gesture?.end();
    gesture = null;
  };
  const touch = (at = performance.now()) => {
    if (at - last >= quietMs) flush();
    last = Math.max(last, at);
    gesture ??= beginGesture(store, label);
  };
  return {
    apply(run, at) {
      touch(at);
      return gesture!.apply(run);
    },
    touch,
    flush,
  };
}
