/**
 * Transient interface state: what the user is doing right now, never saved and never undone.
 * The three tiers stay apart: the document (the editor store's `project`, the only thing the
 * history records), saved preferences (local storage: the language today), and this.
 */
import { createStore } from "zustand/vanilla";
import type { KeyframeClip } from "./animation/clipboard";

/** The bottom bar's choice: presses select and move, or pan the camera. */
export type Tool = "select" | "pan";

export interface InterfaceState {
  tool: Tool;
  /** Whether an export dialog is on the page to show what the export store is doing. */
  exportDialogMounted: boolean;
  /** Keyframes copied in the timeline, waiting to be pasted. */
  keyframeClip: KeyframeClip | null;
  setTool: (tool: Tool) => void;
  setExportDialogMounted: (mounted: boolean) => void;
  setKeyframeClip: (clip: KeyframeClip | null) => void;
}

export function createInterfaceStore() {
  return createStore<InterfaceState>()((set) => ({
    tool: "select",
    exportDialogMounted: false,
    keyframeClip: null,
    setTool: (tool) => set({ tool }),
    setExportDialogMounted: (exportDialogMounted) => set({ exportDialogMounted }),
    setKeyframeClip: (keyframeClip) => set({ keyframeClip }),
  }));
}

export const interfaceStore = createInterfaceStore();
