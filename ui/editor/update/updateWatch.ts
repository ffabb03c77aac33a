/**
 * The update watch: one check shortly after start, then one every 360 minutes while no update is
 * known. A failed check is logged and ignored. The notice subscribes to `updateStore`.
 */
import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";
import { checkForUpdate, type UpdateOffer } from "../../shell/updater";

export const FIRST_CHECK_DELAY_MS = 5_000;
export const CHECK_INTERVAL_MS = 360 * 60 * 1000;

export interface UpdateState {
  offer: UpdateOffer | null;
}

export const updateStore = createStore<UpdateState>()(() => ({ offer: null }));
export const useUpdateOffer = bindStore(updateStore);

export interface WatchDeps {
  check: () => Promise<UpdateOffer | null>;
  setTimer: (run: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
  log: (message: string, error: unknown) => void;
}

const realDeps: WatchDeps = {
  check: checkForUpdate,
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  log: (message, error) => console.warn(message, error),
};

/** Starts watching; the returned function stops it. */
export function startUpdateWatch(deps: WatchDeps = realDeps, store = updateStore): () => void {
  let timer: unknown;
  let stopped = false;
  const schedule = (ms: number) => {
    timer = deps.setTimer(() => void run(), ms);
  };
  const run = async () => {
    try {
      const offer = await deps.check();
      if (stopped) return;
      if (offer) {
        store.setState({ offer });
        return;
      }
    } catch (error) {
      deps.log("[atualização] não foi possível verificar:", error);
    }
    if (!stopped) schedule(CHECK_INTERVAL_MS);
  };
  schedule(FIRST_CHECK_DELAY_MS);
  return () => {
    stopped = true;
    deps.clearTimer(timer);
  };
}

/** The release notes as the notice shows them: at most three lines. */
export function notesPreview(notes: string): string {
  return notes.trim().split(/\r?\n/).slice(0, 3).join("\n");
}
