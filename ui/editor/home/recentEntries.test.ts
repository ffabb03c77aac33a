import { describe, expect, it } from "vitest";
import type { DraftEntry, RecentFile } from "../../model/files/lists";
import { mergeRecentEntries, type RecentActions } from "./recentEntries";

function recorder() {
  const calls: string[] = [];
  const actions: RecentActions = {
    openDraft: (id) => calls.push(`openDraft ${id}`),
    discardDraft: (id) => calls.push(`discardDraft ${id}`),
    openFile: (path) => calls.push(`openFile ${path}`),
    forgetFile: (path) => calls.push(`forgetFile ${path}`),
  };
  return { calls, actions };
}

const drafts: DraftEntry[] = [
  { id: "r2", path: "/d/r2.pravelin", name: "Lançamento", at: "2025-06-14T12:00:00.000Z" },
  { id: "r1", path: "/d/r1.pravelin", name: "Sem título", at: "2025-06-10T08:00:00.000Z" },
];
const recents: RecentFile[] = [
  { path: "/p/Demo.pravelin", name: "Demo", at: "2025-06-12T09:00:00.000Z" },
  { path: "/p/Old.pravelin", name: "Old", at: "2024-01-01T00:00:00.000Z" },
];

describe("mergeRecentEntries", () => {
  it("interleaves drafts and files newest first", () => {
    const { actions } = recorder();
    const list = mergeRecentEntries(drafts, recents, actions);
    expect(list.map((e) => [e.key, e.draft])).toEqual([
      ["r2", true],
      ["/p/Demo.pravelin", false],
      ["r1", true],
      ["/p/Old.pravelin", false],
    ]);
    expect(list[1]).toMatchObject({ path: "/p/Demo.pravelin", name: "Demo" });
  });

  it("opens and forgets drafts by id and files by path", () => {
    const { calls, actions } = recorder();
    const [draft, file] = mergeRecentEntries(drafts.slice(0, 1), recents.slice(0, 1), actions);
    draft.open();
    draft.forget();
    file.open();
    file.forget();
    expect(calls).toEqual([
      "openDraft r2",
      "discardDraft r2",
      "openFile /p/Demo.pravelin",
      "forgetFile /p/Demo.pravelin",
    ]);
  });

  it("puts entries without a readable time last and names nameless ones after the file", () => {
    const { actions } = recorder();
    const stored = [
      { path: "/p/NoTime.pravelin", name: "NoTime" } as RecentFile,
      { path: "/p/Bad.pravelin", name: "Bad", at: "ontem" },
      ...recents,
    ];
    const unnamed = [{ id: "r9", path: "/d/r9.pravelin" } as DraftEntry];
    const list = mergeRecentEntries(unnamed, stored, actions);
    expect(list.map((e) => e.name)).toEqual(["Demo", "Old", "r9", "NoTime", "Bad"]);
  });
});
