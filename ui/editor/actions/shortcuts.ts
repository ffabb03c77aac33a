import { runAction, type Action, type ActionContext } from "./actions";
import { isTextEntry, matchesShortcut, type KeyPress } from "./keys";

export interface ShortcutEvent extends KeyPress {
  target: EventTarget | null;
  preventDefault(): void;
}

/**
 * The window's one key handler: finds the first enabled action of the table whose shortcut
 * matches, runs it and keeps the webview from acting on the key. Keys typed into text fields,
 * and every key while the export dialog is open, are left alone.
 */
export function handleShortcut(
  event: ShortcutEvent,
  ctx: ActionContext,
  table: readonly Action[],
): boolean {
  if (isTextEntry(event.target) || ctx.exporter.getState().open) return false;
  const where = ctx.document.getState().home ? "home" : "editor";
  let handled = false;
  for (const action of table) {
    if (!action.shortcut || (action.scope !== "both" && action.scope !== where)) continue;
    if (!matchesShortcut(event, action.shortcut)) continue;
    if (!runAction(action, ctx)) continue;
    handled = true;
    if (!action.passThrough) break;
  }
  if (handled) event.preventDefault();
  return handled;
}
