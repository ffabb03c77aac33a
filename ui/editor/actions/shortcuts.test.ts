import { describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";
import { createEditorStore, type GizmoMode } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import { createDefaultProject } from "../../model/project";
import { createInterfaceStore } from "../../model/interfaceStore";
import { layerOrder } from "../../model/layerOrder";
import type { DocumentState } from "../../model/files/document";
import type { ExportState } from "../../export/exportStore";
import { actions, NOT_UNDOABLE, runAction, type Action, type ActionContext } from "./actions";
import { handleShortcut, type ShortcutEvent } from "./shortcuts";

/** A real editor store; the document and export stores reduced to the fields the keys read. */
function setup(options: { home?: boolean; exportOpen?: boolean; devices?: number } = {}) {
  const editor = createEditorStore(createDefaultProject());
  for (let i = 1; i < (options.devices ?? 1); i++) editor.getState().addDevice();
  const document = createStore(() => ({
    home: options.home ?? false,
    busy: false,
    open: vi.fn(),
    newProject: vi.fn(),
    save: vi.fn(),
    saveAs: vi.fn(),
    closeFile: vi.fn(),
  }));
  const exporter = createStore(() => ({
    open: options.exportOpen ?? false,
    running: false,
    openFor: vi.fn(),
  }));
  const ctx = {
    editor,
    document,
    exporter,
    ui: createInterfaceStore(),
  } as unknown as ActionContext;
  ctx.ui.getState().setExportDialogMounted(true);
  return {
    ctx,
    editor,
    doc: document.getState() as unknown as Record<keyof DocumentState, ReturnType<typeof vi.fn>>,
    exp: exporter.getState() as unknown as Record<keyof ExportState, ReturnType<typeof vi.fn>>,
  };
}

function press(
  key: string,
  mods: Partial<ShortcutEvent> = {},
): ShortcutEvent & { prevented: boolean } {
  const event = {
    key,
    code: mods.code ?? "",
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    target: null,
    prevented: false,
    ...mods,
    preventDefault() {
      event.prevented = true;
    },
  };
  return event;
}

const devices = (s: ReturnType<typeof setup>) => s.editor.getState().project.devices;

describe("global shortcuts", () => {
  it("Delete while typing edits the text and deletes nothing", () => {
    const s = setup({ devices: 2 });
    const input = { tagName: "INPUT", type: "text", isContentEditable: false };
    const event = press("Delete", { target: input as unknown as EventTarget });
    expect(handleShortcut(event, s.ctx, actions)).toBe(false);
    expect(event.prevented).toBe(false);
    expect(devices(s)).toHaveLength(2);
  });

  it("Cmd+Z does nothing while the export dialog is open", () => {
    const s = setup({ exportOpen: true });
    undoable(s.editor, "x", (e) => e.setName("changed"));
    handleShortcut(press("z", { ctrlKey: true }), s.ctx, actions);
    expect(s.editor.getState().project.name).toBe("changed");
  });

  it("Delete removes the selected device only when another one remains", () => {
    const one = setup({ devices: 1 });
    one.editor.getState().select(devices(one)[0].id);
    expect(handleShortcut(press("Delete"), one.ctx, actions)).toBe(false);
    expect(devices(one)).toHaveLength(1);
    expect(one.editor.getState().past).toHaveLength(0);

    const two = setup({ devices: 2 });
    const selected = two.editor.getState().selectedId!;
    const event = press("Backspace");
    expect(handleShortcut(event, two.ctx, actions)).toBe(true);
    expect(event.prevented).toBe(true);
    expect(devices(two).map((d) => d.id)).not.toContain(selected);
    expect(two.editor.getState().past.map((e) => e.label)).toEqual(["remover device"]);
  });

  it("Delete with selected keyframes deletes them and keeps the devices", () => {
    const s = setup({ devices: 2 });
    const id = devices(s)[0].id;
    s.editor.getState().addKeyframe(id, "position.0", 0, 1);
    s.editor.getState().setSelection([{ targetId: id, groupId: "position", t: 0 }]);
    handleShortcut(press("Delete"), s.ctx, actions);
    expect(s.editor.getState().project.tracks).toHaveLength(0);
    expect(devices(s)).toHaveLength(2);
    expect(s.editor.getState().past.map((e) => e.label)).toEqual(["apagar keyframes"]);
  });

  it.each([
    ["]", {}, 2, 0],
    ["‘", { altKey: true, code: "BracketRight" }, 2, 1],
    ["[", {}, 0, 2],
    ["“", { altKey: true, code: "BracketLeft" }, 0, 1],
  ])("%s %o moves the device at place %i of the layer order to %i", (key, mods, from, to) => {
    const s = setup({ devices: 3 });
    const id = layerOrder(devices(s))[from].id;
    s.editor.getState().select(id);
    handleShortcut(press(key, mods), s.ctx, actions);
    expect(layerOrder(devices(s)).findIndex((d) => d.id === id)).toBe(to);
    expect(s.editor.getState().past.map((e) => e.label)).toEqual(["ordem"]);
  });

  it("home answers only Cmd+O and Cmd+N", () => {
    const s = setup({ home: true });
    handleShortcut(press("o", { metaKey: true }), s.ctx, actions);
    handleShortcut(press("n", { ctrlKey: true }), s.ctx, actions);
    expect(s.doc.open).toHaveBeenCalledOnce();
    expect(s.doc.newProject).toHaveBeenCalledOnce();
    expect(handleShortcut(press("s", { ctrlKey: true }), s.ctx, actions)).toBe(false);
    expect(handleShortcut(press("e", { ctrlKey: true }), s.ctx, actions)).toBe(false);
  });

  it.each([
    ["s", { ctrlKey: true }, "save"],
    ["S", { ctrlKey: true, shiftKey: true }, "saveAs"],
    ["w", { metaKey: true }, "closeFile"],
  ])("editor: %s %o calls %s", (key, mods, call) => {
    const s = setup();
    handleShortcut(press(key, mods), s.ctx, actions);
    expect(s.doc[call as keyof DocumentState]).toHaveBeenCalledOnce();
  });

  it("Cmd+E opens the export dialog for the project's mode", () => {
    const s = setup();
    handleShortcut(press("e", { ctrlKey: true }), s.ctx, actions);
    s.editor.getState().setMode("image");
    handleShortcut(press("e", { ctrlKey: true }), s.ctx, actions);
    expect(s.exp.openFor.mock.calls).toEqual([["video"], ["image"]]);
  });

  it("W and E choose the move gizmo only without modifiers; Shift+R toggles recording", () => {
    const s = setup();
    // A mode no key chooses, to see that Alt+W chooses none.
    s.editor.getState().setGizmoMode("other" as GizmoMode);
    expect(handleShortcut(press("w", { altKey: true }), s.ctx, actions)).toBe(false);
    expect(s.editor.getState().gizmoMode).toBe("other");
    handleShortcut(press("e"), s.ctx, actions);
    expect(s.editor.getState().gizmoMode).toBe("move");
    handleShortcut(press("R", { shiftKey: true }), s.ctx, actions);
    expect(s.editor.getState().recording).toBe(true);
    expect(handleShortcut(press("r", { shiftKey: true, ctrlKey: true }), s.ctx, actions)).toBe(
      false,
    );
  });

  it("Escape clears the keyframe selection", () => {
    const s = setup();
    const id = devices(s)[0].id;
    s.editor.getState().setSelection([{ targetId: id, groupId: "position", t: 0 }]);
    handleShortcut(press("Escape"), s.ctx, actions);
    expect(s.editor.getState().selection).toEqual([]);
  });
});

describe("edits from actions", () => {
  // Every action that edits the project records exactly one undo step, named by its history
  // label, and undoing it gives the project back as it was.
  const edits = (actions as readonly Action[]).filter((a) => a.history !== NOT_UNDOABLE);
  it.each(edits.map((a) => [a.id, a]))("%s is one undo step", (_id, action) => {
    const s = setup({ devices: 3 });
    const id = devices(s)[1].id;
    s.editor.getState().select(id);
    s.editor.getState().addKeyframe(id, "position.0", 0, 1);
    if (action.id === "deleteKeyframes")
      s.editor.getState().setSelection([{ targetId: id, groupId: "position", t: 0 }]);
    if (action.id === "movieMode") s.editor.getState().setMode("image");
    // Off centre and turned, so centring and resetting the rotation have something to do.
    s.editor.getState().updateDevice(id, { position: [3, 1, 0], rotation: [0, 20, 0] });
    if (action.id === "pasteKeyframes") {
      s.editor.getState().setSelection([{ targetId: id, groupId: "position", t: 0 }]);
      runAction(
        actions.find((a) => a.id === "copyKeyframes")!,
        s.ctx,
      );
      s.editor.getState().setPlayhead(1);
    }
    const before = s.editor.getState().project;
    expect(runAction(action, s.ctx)).toBe(true);
    expect(s.editor.getState().project).not.toBe(before);
    expect(s.editor.getState().past.map((e) => e.label)).toEqual([action.history]);
    s.editor.getState().undo();
    expect(s.editor.getState().project).toBe(before);
  });

  // The other direction: every action declared not undoable leaves the history as it was,
  // from a state where each has something to do (a step to undo, one to redo, a keyframe
  // selected and copied). Undo and redo walk it by one step and name that step.
  function withHistory() {
    const s = setup({ devices: 3 });
    const id = devices(s)[1].id;
    s.editor.getState().select(id);
    s.editor.getState().addKeyframe(id, "position.0", 0, 1);
    s.editor.getState().setSelection([{ targetId: id, groupId: "position", t: 0 }]);
    runAction(
      actions.find((a) => a.id === "copyKeyframes")!,
      s.ctx,
    );
    undoable(s.editor, "a", (e) => e.setName("a"));
    undoable(s.editor, "b", (e) => e.setName("b"));
    s.editor.getState().undo();
    return s;
  }
  const walks: Record<string, { by: number; label: string }> = {
    undo: { by: -1, label: "a" },
    redo: { by: 1, label: "b" },
  };
  const notEdits = (actions as readonly Action[]).filter((a) => a.history === NOT_UNDOABLE);
  it.each(notEdits.map((a) => [a.id, a]))("%s records no step", (id, action) => {
    const s = withHistory();
    const before = s.editor.getState();
    expect(runAction(action, s.ctx)).toBe(true);
    const walk = walks[id as string];
    if (walk) {
      expect(s.editor.getState().past.length - before.past.length).toBe(walk.by);
      expect(s.ctx.ui.getState().historyNotice).toMatchObject({ kind: id, label: walk.label });
    } else {
      expect(s.editor.getState().past).toBe(before.past);
      expect(s.editor.getState().future).toBe(before.future);
    }
  });

  it("an action that changes nothing leaves the history alone, redo list included", () => {
    const s = setup({ devices: 2 });
    undoable(s.editor, "renomear", (e) => e.setName("x"));
    s.editor.getState().undo();
    s.editor.getState().select(layerOrder(devices(s))[0].id);
    const bringToFront = actions.find((a) => a.id === "bringToFront")!;
    runAction(bringToFront, s.ctx);
    expect(s.editor.getState().past).toHaveLength(0);
    expect(s.editor.getState().future).toHaveLength(1);
  });
});

describe("actions on a named device (layer rows and context menus)", () => {
  it("act on the named device, not the selection, and follow the same rules", () => {
    const s = setup({ devices: 2 });
    const [a, b] = devices(s);
    s.editor.getState().select(a.id);
    s.editor.getState().updateDevice(b.id, { position: [5, 2, -1], rotation: [10, 0, 0] });
    const run = (id: string, target?: string) =>
      runAction(
        actions.find((x) => x.id === id)!,
        s.ctx,
        target,
      );

    expect(run("centerDevice", b.id)).toBe(true);
    expect(run("resetRotation", b.id)).toBe(true);
    const moved = devices(s).find((d) => d.id === b.id)!;
    expect(moved.position).toEqual([0, 2, -1]);
    expect(moved.rotation).toEqual([0, 0, 0]);
    // Nothing left to reset: the entry is disabled and records nothing.
    expect(run("resetRotation", b.id)).toBe(false);
    expect(s.editor.getState().past.map((e) => e.label)).toEqual(["centralizar", "zerar rotação"]);

    expect(run("toggleVisible", b.id)).toBe(true);
    expect(devices(s).find((d) => d.id === b.id)!.visible).toBe(false);
    expect(devices(s).find((d) => d.id === a.id)!.visible).not.toBe(false);

    // A device that no longer exists disables every device action.
    expect(run("duplicate", "gone")).toBe(false);
    expect(run("removeDevice", b.id)).toBe(true);
    // The last device cannot go, named or selected.
    expect(run("removeDevice", a.id)).toBe(false);
    expect(run("removeDevice")).toBe(false);
    expect(devices(s)).toHaveLength(1);
  });

  it("the canvas menu's actions add the default device and select the camera", () => {
    const s = setup();
    expect(
      runAction(
        actions.find((x) => x.id === "addDevice")!,
        s.ctx,
      ),
    ).toBe(true);
    expect(devices(s)).toHaveLength(2);
    expect(s.editor.getState().past.map((e) => e.label)).toEqual(["adicionar device"]);
    runAction(
      actions.find((x) => x.id === "selectCamera")!,
      s.ctx,
    );
    expect(s.editor.getState().selectedId).toBeNull();
  });
});
