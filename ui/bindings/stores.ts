/**
 * The one way a store meets React. Stores are made with `createStore` from zustand/vanilla, so
 * code outside React (actions, per-frame code, tests) uses them directly; `bindStore` turns one
 * into a hook that views call with a selector, and the hook carries the store's own `getState`,
 * `setState` and `subscribe`. The application's stores are bound here; a panel's own store is
 * bound beside it with `bindStore`. A lint rule keeps zustand's React entry points in this
 * module, so there is no second way.
 */
import { useShallow } from "zustand/react/shallow";
import { bindStore } from "./bind";
import { interfaceStore, type InterfaceState } from "../model/interfaceStore";
import {
  editorStore,
  projectStore,
  sessionStore,
  type EditorState,
  type ProjectState,
  type SessionState,
} from "../model/editorStore";
import { documentStore, type DocumentState } from "../model/files/document";
import {
  draftsStore,
  recentsStore,
  type DraftsState,
  type RecentsState,
} from "../model/files/lists";
import { languageStore, type LanguageState } from "../model/i18n";
import { exportStore, type ExportState } from "../export/exportStore";

export { bindStore, type BoundStore } from "./bind";

/** A selector that picks several fields, redrawing only when one of them changes. */
export { useShallow };

/** Project and session side by side; prefer a tier's own hook when a view reads only one. */
export const useEditorStore = bindStore<EditorState>(editorStore);
export const useProjectStore = bindStore<ProjectState>(projectStore);
export const useSessionStore = bindStore<SessionState>(sessionStore);
export const useDocumentStore = bindStore<DocumentState>(documentStore);
export const useRecentsStore = bindStore<RecentsState>(recentsStore);
export const useDraftsStore = bindStore<DraftsState>(draftsStore);
export const useInterfaceStore = bindStore<InterfaceState>(interfaceStore);
export const useLanguageStore = bindStore<LanguageState>(languageStore);
export const useExportStore = bindStore<ExportState>(exportStore);
