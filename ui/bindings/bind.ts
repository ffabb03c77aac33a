/**
 * Turns a vanilla store into a React hook: called with a selector it returns the selected part
 * and redraws when that changes; it also carries the store's `getState`, `setState` and
 * `subscribe`. The one binding of stores to React (see ./stores.ts).
 */
import { useStore, type StoreApi } from "zustand";

export type BoundStore<S> = {
  (): S;
  <T>(selector: (state: S) => T): T;
} & StoreApi<S>;

export function bindStore<S>(store: StoreApi<S>): BoundStore<S> {
  function useBound<T>(selector?: (state: S) => T) {
    return useStore(store, selector ?? ((s: S) => s as unknown as T));
  }
  return Object.assign(useBound, store) as BoundStore<S>;
}
