import { expect, it } from "vitest";
import { createEditorStore } from "./editorStore";
import { createDefaultProject } from "./project";
import { undoable } from "./edits";
import { shownDeviceId } from "./selection";

it("after undoing a duplicate, the panels show the first device as selected", () => {
  const store = createEditorStore(createDefaultProject());
  const first = store.getState().project.devices[0].id;
  store.getState().select(first);
  undoable(store, "duplicar device", (s) => s.duplicateDevice(first));
  const copy = store.getState().selectedId;
  expect(copy).not.toBe(first);
  store.getState().undo();
  // The selection still names the copy, which is gone.
  expect(store.getState().selectedId).toBe(copy);
  const { project, selectedId } = store.getState();
  expect(shownDeviceId(project, selectedId)).toBe(first);
});

it.each<[string | null, string | null]>([
  [null, null],
  ["light:l1", null],
  ["b", "b"],
  ["gone", "a"],
])("selection %j shows device %j", (selected, shown) => {
  const devices = [{ id: "a" }, { id: "b" }];
  expect(shownDeviceId({ devices } as never, selected)).toBe(shown);
});
