import { useEffect } from "react";
import { Viewport } from "../render/viewport/Viewport";
import { BottomBar } from "./BottomBar";
import { editorStore } from "../model/editorStore";
import { connectRenderingSources } from "./shellConnection";
import { startShellDuties } from "./startup";
import { connectFilesAndExport } from "../export/connect";
import { useDocumentStore } from "../bindings/stores";
import { HomeScreen } from "./home/HomeScreen";

connectRenderingSources();
// Before the first render: the home screen reads the recent files' previews at once.
connectFilesAndExport();

/** Keyboard shortcuts of the stage that belong with the editor: W/E choose the move gizmo. */
function useGizmoKeys() {
  useEffect(() => {
    const down = (e: KeyboardEvent) => {
      const el = e.target as HTMLElement | null;
      if (el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.isContentEditable))
        return;
      if (e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return;
      if (e.key === "w" || e.key === "e") editorStore.getState().setGizmoMode("move");
    };
    window.addEventListener("keydown", down);
    return () => window.removeEventListener("keydown", down);
  }, []);
}

const BAR_SPACE = 72;

/** The editor frame: the stage over the whole window, the bottom bar under it. */
export function App() {
  useGizmoKeys();
  useEffect(() => startShellDuties(), []);
  const home = useDocumentStore((s) => s.home);
  if (home) return <HomeScreen />;
  return (
    <div
      style={{
        position: "fixed",
        inset: 0,
        background: "#141416",
        color: "#e8e8ea",
        font: "13px system-ui, sans-serif",
        overflow: "hidden",
        userSelect: "none",
      }}
    >
      <div style={{ position: "absolute", top: 8, right: 24 }}>
        <button
          type="button"
          disabled
          title="Exportar"
          style={{
            border: 0,
            borderRadius: 8,
            padding: "6px 14px",
            background: "#4C6EF5",
            color: "#fff",
            opacity: 0.6,
          }}
        >
          Exportar
        </button>
      </div>
      <Viewport bottomInset={BAR_SPACE} />
      <BottomBar bottom={20} />
    </div>
  );
}
