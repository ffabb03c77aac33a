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

/** An action for a button or menu entry: whether it is enabled now, and how to run it. */
export function useAction(id: ActionId) {
  const action = actionById(id);
  const enabled = useSyncExternalStore(subscribeAll, () => action.enabled(actionContext));
  return { action, enabled, run: () => runAction(action, actionContext) };
}
