/** Where the floating colour panel opens beside the swatch or row that opened it. */
export const PICKER_WIDTH = 232;
const GAP = 10;
const EDGE = 8;
const ABOVE = 40;
const BOTTOM_MARGIN = 12;

export interface OpenerRect {
  left: number;
  right: number;
  top: number;
}

/**
 * Left of the opener; to its right instead when the left side would come closer than 8 px to the
 * window edge. A little above the opener, but never off the top nor too near the bottom.
 */
export function placePicker(
  opener: OpenerRect,
  windowHeight: number,
  panelHeight: number,
): { left: number; top: number } {
  let left = opener.left - PICKER_WIDTH - GAP;
  if (left < EDGE) left = opener.right + GAP;
  // When the window is too short for both limits, the top one wins: the panel's head stays visible.
  const top = Math.max(
    EDGE,
    Math.min(opener.top - ABOVE, windowHeight - panelHeight - BOTTOM_MARGIN),
  );
  return { left, top };
}
