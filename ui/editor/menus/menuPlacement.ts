/** Where context menus and their sub-menus go so they stay inside the window. Pixels. */

export const MENU_WIDTH = 232;
export const WINDOW_MARGIN = 8;

export interface Point {
  x: number;
  y: number;
}

/**
 * A menu of `height` opened at the pointer, moved left or up as far as needed to keep
 * `WINDOW_MARGIN` between it and the window's right and bottom edges (never past the left or top).
 */
export function placeMenu(
  at: Point,
  size: { width: number; height: number },
  window: { width: number; height: number },
): Point {
  const finite = (v: number) => (Number.isFinite(v) ? v : WINDOW_MARGIN);
  const x = Math.min(finite(at.x), window.width - WINDOW_MARGIN - size.width);
  const y = Math.min(finite(at.y), window.height - WINDOW_MARGIN - size.height);
  return { x: Math.max(WINDOW_MARGIN, x), y: Math.max(WINDOW_MARGIN, y) };
}

/**
 * A sub-menu beside its entry: to the right, or to the left when it would come closer than
 * the margin to the window's right edge; its top at the entry's, moved up to stay inside.
 */
export function placeSubMenu(
  entry: { left: number; right: number; top: number },
  height: number,
  window: { width: number; height: number },
): Point & { side: "right" | "left" } {
  const left = entry.right + MENU_WIDTH + WINDOW_MARGIN + WINDOW_MARGIN > window.width;
  const x = left ? entry.left - MENU_WIDTH : entry.right;
  const y = Math.max(WINDOW_MARGIN, Math.min(entry.top, window.height - WINDOW_MARGIN - height));
  return { x: Math.max(WINDOW_MARGIN, x), y, side: left ? "left" : "right" };
}
