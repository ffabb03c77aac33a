/**
 * What the user can do from the keyboard, the menus and the panel buttons, as data: each action
 * has an id, a label, maybe a shortcut and a history label, a rule for when it is enabled and
 * what it runs. A key, a menu entry and a button that name the same action can never disagree.
 */
import type { StoreApi } from "zustand/vanilla";
import type { EditorState, EditorStore } from "../../model/editorStore";
import type { DocumentState } from "../../model/files/document";
import type { InterfaceState } from "../../model/interfaceStore";
import type { ExportState } from "../../export/exportStore";
import { undoable } from "../../model/edits";
import { copyKeyframes } from "../../model/animation/clipboard";
import type { LayerMove } from "../../model/layerOrder";
import type { Shortcut } from "./keys";
import { frameAllDevices } from "./arrange";

export interface ActionContext {
  editor: EditorStore;
  document: StoreApi<DocumentState>;
  exporter: StoreApi<ExportState>;
  ui: StoreApi<InterfaceState>;
}

/** Where an action's shortcut works: on the home screen, in the editor, or both. */
export type Scope = "home" | "editor" | "both";

export interface Action {
  id: string;
  /** pt-BR; translated where it is shown. */
  label: string;
  scope: Scope;
  shortcut?: Shortcut;
  /**
   * What the action leaves in the undo history, declared by every action: one step under this
   * label around `perform`, or `NOT_UNDOABLE` for an action that records none (file commands,
   * selection, playback, the loop switch, undo and redo themselves).
   */
  history: string | typeof NOT_UNDOABLE;
  /** After handling its key, let later actions of the table look at the same key too. */
  passThrough?: boolean;
  /**
   * `target` names the device a layer row or a context menu acts on; keys leave it out and
   * device actions then act on the selected device.
   */
  enabled(ctx: ActionContext, target?: string): boolean;
  perform(ctx: ActionContext, target?: string): void | Promise<void>;
}

/** Declares an action that records no undo step. */
export const NOT_UNDOABLE: unique symbol = Symbol("not undoable");

/** Runs an action when it is enabled, inside its own undo step when it is an edit. */
export function runAction(action: Action, ctx: ActionContext, target?: string): boolean {
  if (!action.enabled(ctx, target)) return false;
  if (action.history !== NOT_UNDOABLE) {
    undoable(ctx.editor, action.history, () => void action.perform(ctx, target));
  } else {
    void action.perform(ctx, target);
  }
  return true;
}

const always = () => true;

/** The selected device's id, when the selection is a device that exists. */
export function selectedDeviceId(editor: EditorState): string | null {
  const id = editor.selectedId;
  if (!id || id.startsWith("light:")) return null;
  return editor.project.devices.some((d) => d.id === id) ? id : null;
}

/** The device an action works on: the one named, when it exists, else the selected one. */
export function targetDeviceId(editor: EditorState, target?: string): string | null {
  if (target !== undefined)
    return editor.project.devices.some((d) => d.id === target) ? target : null;
  return selectedDeviceId(editor);
}

const withDevice = (ctx: ActionContext, target?: string) =>
  targetDeviceId(ctx.editor.getState(), target) !== null;

const targetDevice = (ctx: ActionContext, target?: string) => {
  const state = ctx.editor.getState();
  const id = targetDeviceId(state, target);
  return state.project.devices.find((d) => d.id === id) ?? null;
};

function layerAction(
  id: string,
  label: string,
  where: LayerMove,
  key: "]" | "[",
  alt: boolean,
): Action {
  return {
    id,
    label,
    scope: "editor",
    history: "ordem",
    shortcut: { keys: [key], codes: [key === "]" ? "BracketRight" : "BracketLeft"], alt },
    enabled: withDevice,
    perform: ({ editor }, target) => {
      const id = targetDeviceId(editor.getState(), target);
      if (id) editor.getState().moverNaOrdem(id, where);
    },
  };
}

const DELETE_KEYS = ["Delete", "Backspace"];

/** The whole table, in the order a key is tried: the first enabled match handles it. */
export const actions = [
  {
    id: "open",
    label: "Abrir arquivo…",
    scope: "both",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["o"], cmd: true },
    enabled: ({ document }) => !document.getState().busy,
    perform: ({ document }) => document.getState().open(),
  },
  {
    id: "newProject",
    label: "Novo projeto",
    scope: "both",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["n"], cmd: true },
    enabled: ({ document }) => !document.getState().busy,
    perform: ({ document }) => document.getState().newProject(),
  },
  {
    id: "undo",
    label: "Desfazer",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["z"], cmd: true },
    enabled: ({ editor }) => editor.getState().past.length > 0,
    perform: ({ editor, ui }) => {
      const label = editor.getState().past.at(-1)?.label;
      editor.getState().undo();
      if (label !== undefined) ui.getState().showHistoryNotice("undo", label);
    },
  },
  {
    id: "redo",
    label: "Refazer",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["z"], cmd: true, shift: true },
    enabled: ({ editor }) => editor.getState().future.length > 0,
    perform: ({ editor, ui }) => {
      const label = editor.getState().future.at(-1)?.label;
      editor.getState().redo();
      if (label !== undefined) ui.getState().showHistoryNotice("redo", label);
    },
  },
  {
    id: "save",
    label: "Salvar",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["s"], cmd: true },
    enabled: always,
    perform: ({ document }) => document.getState().save(),
  },
  {
    id: "saveAs",
    label: "Salvar como…",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["s"], cmd: true, shift: true },
    enabled: always,
    perform: ({ document }) => document.getState().saveAs(),
  },
  {
    id: "closeFile",
    label: "Fechar",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["w"], cmd: true },
    enabled: always,
    perform: ({ document }) => document.getState().closeFile(),
  },
  {
    id: "export",
    label: "Exportar",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["e"], cmd: true },
    // Without a dialog on the page an open export store would only swallow every key.
    enabled: ({ exporter, ui }) =>
      ui.getState().exportDialogMounted && !exporter.getState().running,
    perform: ({ editor, exporter }) =>
      exporter.getState().openFor(editor.getState().project.mode === "image" ? "image" : "video"),
  },
  {
    id: "deleteKeyframes",
    label: "Apagar keyframes",
    scope: "editor",
    history: "apagar keyframes",
    shortcut: { keys: DELETE_KEYS },
    enabled: ({ editor }) => editor.getState().selection.length > 0,
    perform: ({ editor }) => editor.getState().deleteSelection(),
  },
  {
    id: "copyKeyframes",
    label: "Copiar keyframes",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["c"], cmd: true, alt: false },
    enabled: ({ editor }) => editor.getState().selection.length > 0,
    perform: ({ editor, ui }) => {
      const { project, selection } = editor.getState();
      const clip = copyKeyframes(project, selection);
      if (clip) ui.getState().setKeyframeClip(clip);
    },
  },
  {
    id: "pasteKeyframes",
    label: "Colar keyframes",
    scope: "editor",
    history: "colar keyframes",
    shortcut: { keys: ["v"], cmd: true, alt: false },
    enabled: ({ ui }) => ui.getState().keyframeClip !== null,
    perform: ({ editor, ui }) => {
      const clip = ui.getState().keyframeClip;
      if (clip) editor.getState().pasteKeyframes(clip);
    },
  },
  {
    id: "removeDevice",
    label: "Remover",
    scope: "editor",
    history: "remover device",
    shortcut: { keys: DELETE_KEYS },
    enabled: ({ editor }, target) =>
      targetDeviceId(editor.getState(), target) !== null &&
      editor.getState().project.devices.length > 1,
    perform: ({ editor }, target) => {
      const id = targetDeviceId(editor.getState(), target);
      if (id) editor.getState().removeDevice(id);
    },
  },
  layerAction("bringToFront", "Trazer para a frente", "topo", "]", false),
  layerAction("sendToBack", "Enviar para trás", "fundo", "[", false),
  layerAction("bringForward", "Avançar", "frente", "]", true),
  layerAction("sendBackward", "Recuar", "tras", "[", true),
  {
    id: "duplicate",
    label: "Duplicar",
    scope: "editor",
    history: "duplicar device",
    shortcut: { keys: ["d"], cmd: true },
    enabled: withDevice,
    perform: ({ editor }, target) => {
      const id = targetDeviceId(editor.getState(), target);
      if (id) editor.getState().duplicateDevice(id);
    },
  },
  {
    id: "toggleVisible",
    label: "Mostrar ou ocultar",
    scope: "editor",
    history: "visibilidade",
    shortcut: { keys: ["h"], cmd: true, shift: true },
    enabled: withDevice,
    perform: (ctx, target) => {
      const device = targetDevice(ctx, target);
      if (device)
        ctx.editor.getState().updateDevice(device.id, { visible: device.visible === false });
    },
  },
  {
    id: "toggleLock",
    label: "Travar",
    scope: "editor",
    history: "travar",
    enabled: withDevice,
    perform: (ctx, target) => {
      const device = targetDevice(ctx, target);
      if (device) ctx.editor.getState().updateDevice(device.id, { locked: !device.locked });
    },
  },
  // Layer rows and context menus (no keys of their own).
  {
    id: "addDevice",
    label: "Adicionar aparelho",
    scope: "editor",
    history: "adicionar device",
    enabled: always,
    perform: ({ editor }) => editor.getState().addDevice(),
  },
  {
    id: "selectCamera",
    label: "Selecionar câmera",
    scope: "editor",
    history: NOT_UNDOABLE,
    enabled: always,
    perform: ({ editor }) => editor.getState().select(null),
  },
  {
    id: "centerDevice",
    label: "Centralizar",
    scope: "editor",
    history: "centralizar",
    enabled: withDevice,
    perform: (ctx, target) => {
      const device = targetDevice(ctx, target);
      if (!device) return;
      const [, y, z] = device.position;
      ctx.editor.getState().updateDevice(device.id, { position: [0, y, z] });
    },
  },
  {
    id: "resetRotation",
    label: "Zerar rotação",
    scope: "editor",
    history: "zerar rotação",
    enabled: (ctx, target) => {
      const device = targetDevice(ctx, target);
      return device !== null && device.rotation.some((r) => r !== 0);
    },
    perform: (ctx, target) => {
      const device = targetDevice(ctx, target);
      if (device) ctx.editor.getState().updateDevice(device.id, { rotation: [0, 0, 0] });
    },
  },
  {
    id: "frameAll",
    label: "Enquadrar tudo",
    scope: "editor",
    history: "enquadrar tudo",
    shortcut: { keys: ["f", "Home"], alt: false },
    enabled: ({ editor }) => editor.getState().project.devices.some((d) => d.visible !== false),
    perform: ({ editor }) => frameAllDevices(editor.getState()),
  },
  {
    id: "clearKeyframeSelection",
    label: "Limpar seleção de keyframes",
    scope: "editor",
    history: NOT_UNDOABLE,
    passThrough: true,
    shortcut: { keys: ["Escape"] },
    enabled: always,
    perform: ({ editor }) => {
      if (editor.getState().selection.length > 0) editor.getState().setSelection([]);
    },
  },
  {
    id: "gizmoMove",
    label: "Selecionar e mover (W)",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["w", "e"], alt: false },
    enabled: always,
    perform: ({ editor }) => editor.getState().setGizmoMode("move"),
  },
  {
    id: "toggleRecording",
    label: "Gravar",
    scope: "editor",
    history: NOT_UNDOABLE,
    shortcut: { keys: ["r"], shift: true, alt: false },
    enabled: always,
    perform: ({ editor }) => editor.getState().setRecording(!editor.getState().recording),
  },
  // The timeline's buttons. Playback's key is a tap of Space (held, Space pans the viewport),
  // which a key-down table cannot tell apart: `useSpacePlayback` runs it on release.
  {
    id: "togglePlayback",
    label: "Reproduzir",
    scope: "editor",
    history: NOT_UNDOABLE,
    enabled: ({ editor }) => editor.getState().project.mode === "movie",
    perform: ({ editor }) => {
      const { playing, playhead, project } = editor.getState();
      // Played to its end without loop: playing again starts over.
      if (!playing && !project.loop && playhead >= project.duration)
        editor.getState().setPlayhead(0);
      editor.getState().setPlaying(!playing);
    },
  },
  {
    id: "toggleLoop",
    label: "Repetir",
    scope: "editor",
    history: NOT_UNDOABLE,
    enabled: always,
    perform: ({ editor }) => editor.getState().setLoop(!editor.getState().project.loop),
  },
  // Buttons of the bottom bar.
  {
    id: "selectTool",
    label: "Selecionar e mover (W)",
    scope: "editor",
    history: NOT_UNDOABLE,
    enabled: always,
    perform: ({ editor, ui }) => {
      ui.getState().setTool("select");
      editor.getState().setGizmoMode("move");
    },
  },
  {
    id: "panTool",
    label: "Deslizar (espaço ou botão do meio)",
    scope: "editor",
    history: NOT_UNDOABLE,
    enabled: always,
    perform: ({ ui }) => ui.getState().setTool("pan"),
  },
  {
    id: "movieMode",
    label: "Vídeo",
    scope: "editor",
    history: "modo",
    enabled: always,
    perform: ({ editor }) => editor.getState().setMode("movie"),
  },
  {
    id: "imageMode",
    label: "Imagem",
    scope: "editor",
    history: "modo",
    enabled: always,
    perform: ({ editor }) => editor.getState().setMode("image"),
  },
] as const satisfies readonly Action[];

export type ActionId = (typeof actions)[number]["id"];

export function actionById(id: ActionId): Action {
  return actions.find((a) => a.id === id)!;
}
