/**
 * The recent files and drafts lists kept in local storage. Storage that cannot be read
 * or written counts as empty and is otherwise ignored: losing a list must never stop work.
 */
import { createStore } from "zustand/vanilla";
import { fileBaseName } from "./format";
import { defaultStorage, type KeyValueStorage } from "./host";

export const RECENTS_KEY = "pravelin.recents";
export const DRAFTS_KEY = "pravelin.rascunhos";
export const LIST_LIMIT = 18;

export interface RecentFile {
  path: string;
  name: string;
  at: string;
}

export interface DraftEntry {
  id: string;
  path: string;
  name: string;
  at: string;
}

let storage: KeyValueStorage | null = defaultStorage();

function readList<T>(key: string, keep: (entry: Record<string, unknown>) => boolean): T[] {
  try {
    const raw = storage?.getItem(key);
    if (!raw) return [];
    const list: unknown = JSON.parse(raw);
    if (!Array.isArray(list)) return [];
    return list.filter(
      (e): e is T => typeof e === "object" && e !== null && keep(e as Record<string, unknown>),
    );
  } catch {
    return [];
  }
}

function writeList(key: string, list: unknown[]) {
  try {
    storage?.setItem(key, JSON.stringify(list));
  } catch {
    // A full or disabled storage only costs the list, never the work.
  }
}

const readRecents = () =>
  readList<RecentFile>(
    RECENTS_KEY,
    (e) => typeof e.path === "string" && typeof e.name === "string",
  );
const readDrafts = () =>
  readList<DraftEntry>(DRAFTS_KEY, (e) => typeof e.id === "string" && typeof e.path === "string");

export interface RecentsState {
  items: RecentFile[];
  /** Set for a headless export: the project it opens was not opened by the user. */
  paused: boolean;
  remember(path: string): void;
  forget(path: string): void;
  pause(): void;
}

export const recentsStore = createStore<RecentsState>()((set, get) => ({
  items: readRecents(),
  paused: false,
  remember(path) {
    if (get().paused) return;
    const entry = { path, name: fileBaseName(path), at: new Date().toISOString() };
    const items = [entry, ...get().items.filter((e) => e.path !== path)].slice(0, LIST_LIMIT);
    set({ items });
    writeList(RECENTS_KEY, items);
  },
  forget(path) {
    const items = get().items.filter((e) => e.path !== path);
    set({ items });
    writeList(RECENTS_KEY, items);
  },
  pause() {
    set({ paused: true });
  },
}));

export interface DraftsState {
  itens: DraftEntry[];
  registrar(entry: DraftEntry): void;
  descartar(id: string): Promise<void>;
}

/** Removes a draft's file; set by the document store, which owns the file access. */
let removeDraftFile: (path: string) => Promise<void> = async () => {};

export function setDraftFileRemover(remove: (path: string) => Promise<void>) {
  removeDraftFile = remove;
}

export const draftsStore = createStore<DraftsState>()((set, get) => ({
  itens: readDrafts(),
  registrar(entry) {
    // Entries that fall off the end keep their files: the user may still find them.
    const itens = [entry, ...get().itens.filter((e) => e.id !== entry.id)].slice(0, LIST_LIMIT);
    set({ itens });
    writeList(DRAFTS_KEY, itens);
  },
  async descartar(id) {
    const entry = get().itens.find((e) => e.id === id);
    const itens = get().itens.filter((e) => e.id !== id);
    set({ itens });
    writeList(DRAFTS_KEY, itens);
    if (!entry) return;
    try {
      await removeDraftFile(entry.path);
    } catch {
      // A draft file that cannot be removed is harmless.
    }
  },
}));

/** Points both lists at another storage and reads them again (start-up and tests). */
export function attachListStorage(next: KeyValueStorage | null) {
  storage = next;
  recentsStore.setState({ items: readRecents() });
  draftsStore.setState({ itens: readDrafts() });
}

/** "r", the time in milliseconds in base 36, and five random base-36 characters. */
export function newDraftId(now = Date.now(), random: () => number = Math.random): string {
  let tail = "";
  for (let i = 0; i < 5; i++) tail += Math.floor(random() * 36).toString(36);
  return `r${now.toString(36)}${tail}`;
}
