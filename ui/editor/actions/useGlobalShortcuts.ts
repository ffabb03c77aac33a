import { useEffect } from "react";
import { actions } from "./actions";
import { actionContext } from "./context";
import { handleShortcut } from "./shortcuts";

/** Installs the window-level shortcut handler while the root is mounted. */
export function useGlobalShortcuts(): void {
  useEffect(() => {
    const down = (event: KeyboardEvent) => void handleShortcut(event, actionContext, actions);
    window.addEventListener("keydown", down);
    return () => window.removeEventListener("keydown", down);
  }, []);
}
