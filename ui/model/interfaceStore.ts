/**
 * Transient interface state: what the user is doing right now, never saved and never undone.
 * The three tiers stay apart: the document (the editor store's `project`, the only thing the
 * history records), saved preferences (local storage: the language today), and this.
 */
import { createStore } from "zustand/vanilla";
import type { KeyframeClip } from "./animation/clipboard";

/** The bottom bar's choice: presses select and move, or pan the camera. */
export type Tool = "select" | "pan";

/** What the last undo or redo took back or put back, for the short notice that names it. */
export interface HistoryNotice {
  kind: "undo" | "redo";
  /** The step's label, pt-BR (translated where shown). */
  label: string;
  /** Counts notices, so the same label undone twice shows anew. */
  serial: number;
}

export interface InterfaceState {
  tool: Tool;
  /** Whether an export dialog is on the page to show what the export store is doing. */
  exportDialogMounted: boolean;
  /** Keyframes copied in the timeline, waiting to be pasted. */
  keyframeClip: KeyframeClip | null;
  historyNotice: HistoryNotice | null;
  showHistoryNotice: (kind: HistoryNotice["kind"], label: string) => void;
  clearHistoryNotice: (serial: number) => void;
  setTool: (tool: Tool) => void;
  setExportDialogMounted: (mounted: boolean) => void;
  setKeyframeClip: (clip: KeyframeClip | null) => void;
}

export function createInterfaceStore() {
  return createStore<InterfaceState>()((set, get) => ({
    tool: "select",
    exportDialogMounted: false,
    keyframeClip: null,
    historyNotice: null,
    showHistoryNotice: (kind, label) =>
      set({ historyNotice: { kind, label, serial: (get().historyNotice?.serial ?? 0) + 1 } }),
    clearHistoryNotice: (serial) => {
      if (get().historyNotice?.serial === serial) set({ historyNotice: null });
    },
    setTool: (tool) => set({ tool }),
    setExportDialogMounted: (exportDialogMounted) => set({ exportDialogMounted }),
    setKeyframeClip: (keyframeClip) => set({ keyframeClip }),
  }));
}

export const interfaceStore = createInterfaceStore();
