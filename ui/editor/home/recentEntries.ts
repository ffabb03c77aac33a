/**
 * The home screen's recent list: drafts and recent files in one list, newest first,
 * each with what opening it and forgetting it do.
 */
import { fileBaseName } from "../../model/files/format";
import type { DraftEntry, RecentFile } from "../../model/files/lists";

export interface RecentEntry {
  /** Draft id or file path. */
  key: string;
  path: string;
  name: string;
  /** ISO time the entry was last written or opened. */
  at: string;
  draft: boolean;
  open(): void;
  forget(): void;
}

export interface RecentActions {
  openDraft(id: string): void;
  discardDraft(id: string): void;
  openFile(path: string): void;
  forgetFile(path: string): void;
}

function time(at: string): number {
  const ms = Date.parse(at);
  // Entries whose time cannot be read go last rather than anywhere in between.
  return Number.isNaN(ms) ? -Infinity : ms;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** Drafts and recent files merged and sorted by `at`, newest first (ties keep list order). */
export function mergeRecentEntries(
  drafts: readonly DraftEntry[],
  recents: readonly RecentFile[],
  actions: RecentActions,
): RecentEntry[] {
  const fromDrafts = drafts.map<RecentEntry>((d) => ({
    key: d.id,
    path: d.path,
    name: text(d.name) || fileBaseName(d.path),
    at: text(d.at),
    draft: true,
    open: () => actions.openDraft(d.id),
    forget: () => actions.discardDraft(d.id),
  }));
  const fromFiles = recents.map<RecentEntry>((r) => ({
    key: r.path,
    path: r.path,
    name: text(r.name) || fileBaseName(r.path),
    at: text(r.at),
    draft: false,
    open: () => actions.openFile(r.path),
    forget: () => actions.forgetFile(r.path),
  }));
  return [...fromDrafts, ...fromFiles]
    .map((entry, index) => ({ entry, index, ms: time(entry.at) }))
    .sort((a, b) => b.ms - a.ms || a.index - b.index)
    .map(({ entry }) => entry);
}
