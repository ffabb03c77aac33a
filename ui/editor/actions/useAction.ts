import { useSyncExternalStore } from "react";
import { actionById, runAction, type ActionId } from "./actions";
import { actionContext } from "./context";

const stores = [
  actionContext.editor,
  actionContext.document,
  actionContext.exporter,
  actionContext.ui,
];

function subscribeAll(onChange: () => void): () => void {
  const stops = stores.map((s) => s.subscribe(onChange));
  return () => stops.forEach((stop) => stop());
}

/**
 * An action for a button or menu entry: whether it is enabled now, and how to run it. `target`
 * names the device of a layer row or context menu; without it device actions use the selection.
 */
export function useAction(id: ActionId, target?: string) {
  const action = actionById(id);
  const enabled = useSyncExternalStore(subscribeAll, () => action.enabled(actionContext, target));
  return { action, enabled, run: () => runAction(action, actionContext, target) };
}
