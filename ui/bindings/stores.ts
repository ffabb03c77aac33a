/**
 * React bindings of the interface's vanilla stores, for the editor's views and the scene's
 * components alike. Each hook also carries its store's `getState`, `setState` and `subscribe`,
 * but code outside React should import the store itself from where it lives.
 */
import { useStore, type StoreApi } from "zustand";
import { interfaceStore, type InterfaceState } from "../model/interfaceStore";
import { editorStore, type EditorState } from "../model/editorStore";
import { documentStore, type DocumentState } from "../model/files/document";
import {
  draftsStore,
  recentsStore,
  type DraftsState,
  type RecentsState,
} from "../model/files/lists";

type BoundHook<S> = {
  (): S;
  <T>(selector: (state: S) => T): T;
} & StoreApi<S>;

function bind<S>(store: StoreApi<S>): BoundHook<S> {
  function useBound<T>(selector?: (state: S) => T) {
    return useStore(store, selector ?? ((s: S) => s as unknown as T));
  }
  return Object.assign(useBound, store) as BoundHook<S>;
}

export const useEditorStore = bind<EditorState>(editorStore);
export const useDocumentStore = bind<DocumentState>(documentStore);
export const useRecentsStore = bind<RecentsState>(recentsStore);
export const useDraftsStore = bind<DraftsState>(draftsStore);
export const useInterfaceStore = bind<InterfaceState>(interfaceStore);
