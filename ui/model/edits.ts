/**
 * The one way to make an undoable edit: record the history step and run the action together.
 * Views never pair `commit` with an action by hand.
 *
 * An edit that turns out to change nothing (deleting with nothing deletable, a drag released
 * where it started) leaves the history as it was, redo list included: an undo step that undoes
 * nothing would only confuse.
 */
import type { EditorState, EditorStore } from "./stores/joint";
import { commitStep } from "./stores/commit";

type Run<T> = (state: EditorState) => T;

/** Records one step named `label`, then runs `run` on the store's actions. */
export function undoable<T>(store: EditorStore, label: string, run: Run<T>): T {
  const before = store.getState();
  commitStep(store.tiers.project, label);
  let result: T;
  try {
    result = run(store.getState());
  } finally {
    dropIfUnchanged(store, before);
  }
  return result;
}

function dropIfUnchanged(store: EditorStore, before: EditorState): void {
  const now = store.getState();
  if (now.project === before.project && now.past !== before.past) {
    store.setState({ past: before.past, future: before.future });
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
  let before: EditorState | null = null;
  let ended = false;
  const record = () => {
    if (before || ended) return;
    before = store.getState();
    commitStep(store.tiers.project, label);
  };
  if (options.atPress) record();
  return {
    apply(run) {
      record();
      return run(store.getState());
    },
    end() {
      if (ended) return;
      ended = true;
      if (before && !options.keepUnchanged) dropIfUnchanged(store, before);
    },
    get recorded() {
      return before !== null;
    },
  };
}

/**
 * A burst of changes from one control (typing, arrow keys, a scrubbed field): the first change
 * records a step, and the burst lasts until `quietMs` pass without another change.
 */
export interface Burst {
  apply<T>(run: Run<T>): T;
  /** Keeps the burst alive without a change (input arrived; its change comes later). */
  touch(): void;
  /** Ends the burst now, so the next change records a new step. */
  flush(): void;
}

export function createBurst(store: EditorStore, label: string, quietMs: number): Burst {
  let gesture: Gesture | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const flush = () => {
    clearTimeout(timer);
    timer = undefined;
    gesture?.end();
    gesture = null;
  };
  const touch = () => {
    gesture ??= beginGesture(store, label);
    clearTimeout(timer);
    timer = setTimeout(flush, quietMs);
  };
  return {
    apply(run) {
      touch();
      return gesture!.apply(run);
    },
    touch,
    flush,
  };
}
