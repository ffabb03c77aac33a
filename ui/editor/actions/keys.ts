/**
 * Keyboard shortcuts as data: which key with which modifiers. "Cmd" is the command key on a Mac
 * keyboard and Ctrl everywhere else; both count.
 */

export interface KeyPress {
  key: string;
  code: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export interface Shortcut {
  /** `KeyboardEvent.key` values, compared without case (letters with Shift come upper-case). */
  keys: readonly string[];
  /** `KeyboardEvent.code` values that also match, for keys whose character changes with Alt. */
  codes?: readonly string[];
  cmd?: boolean;
  shift?: boolean;
  /** true: Alt required; false: Alt refused; undefined: either. */
  alt?: boolean;
}

export function matchesShortcut(press: KeyPress, shortcut: Shortcut): boolean {
  const cmd = press.metaKey || press.ctrlKey;
  if (cmd !== (shortcut.cmd ?? false)) return false;
  if (press.shiftKey !== (shortcut.shift ?? false)) return false;
  if (shortcut.alt !== undefined && press.altKey !== shortcut.alt) return false;
  const key = press.key.toLowerCase();
  return (
    shortcut.keys.some((k) => k.toLowerCase() === key) ||
    (shortcut.codes ?? []).includes(press.code)
  );
}

/** The shortcut as the interface shows it in hints: "⌘⇧Z", "⌥]". */
export function shortcutHint(shortcut: Shortcut): string {
  const key = shortcut.keys[0];
  const shown = key.length === 1 ? key.toUpperCase() : key;
  return `${shortcut.cmd ? "⌘" : ""}${shortcut.alt ? "⌥" : ""}${shortcut.shift ? "⇧" : ""}${shown}`;
}

/** Focus in a text field: keys belong to the text, never to a shortcut. */
export function isTextEntry(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || typeof el.tagName !== "string") return false;
  if (el.tagName === "TEXTAREA" || el.isContentEditable) return true;
  if (el.tagName !== "INPUT") return false;
  const type = (el as HTMLInputElement).type;
  return !["button", "checkbox", "radio", "range", "color", "submit", "reset"].includes(type);
}
