/**
 * The editor frame's sizes, in pixels: the one place they are defined. Layout code reads the
 * constants; style sheets read the same numbers as CSS custom properties, which
 * `applySizeTokens` puts on the document before the first paint.
 */
export const PANEL_MARGIN = 12;
export const LEFT_PANEL_WIDTH = 240;
export const RIGHT_PANEL_WIDTH = 268;
export const TIMELINE_HEIGHT = 248;
export const TOOL_STRIP_WIDTH = 52;

export const sizeTokens: Readonly<Record<string, number>> = {
  "--margin": PANEL_MARGIN,
  "--left-width": LEFT_PANEL_WIDTH,
  "--right-width": RIGHT_PANEL_WIDTH,
  "--timeline-height": TIMELINE_HEIGHT,
  "--tool-strip-width": TOOL_STRIP_WIDTH,
};

export function applySizeTokens(root: {
  style: { setProperty(name: string, value: string): void };
}) {
  for (const [name, px] of Object.entries(sizeTokens)) root.style.setProperty(name, `${px}px`);
}
