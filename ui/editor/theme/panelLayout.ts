/** Where the editor's floating panels sit, and the room they leave the viewport. Pixels. */
import { LEFT_PANEL_WIDTH, PANEL_MARGIN, RIGHT_PANEL_WIDTH, TIMELINE_HEIGHT } from "./sizes";

export { LEFT_PANEL_WIDTH, PANEL_MARGIN, RIGHT_PANEL_WIDTH, TIMELINE_HEIGHT } from "./sizes";
/** Extra room between a panel and the viewport's frame. */
export const VIEWPORT_GAP = 16;

export interface Insets {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** A panel's box as offsets from the window's edges (absent sides are left to the content). */
export interface PanelBox {
  left?: number;
  right?: number;
  top?: number;
  bottom: number;
  width?: number;
  height?: number;
}

export interface FrameLayout {
  left: PanelBox;
  right: PanelBox;
  timeline: PanelBox | null;
  viewport: Insets;
}

export function frameLayout(mode: "movie" | "image"): FrameLayout {
  const movie = mode === "movie";
  const sideBottom = movie ? TIMELINE_HEIGHT + 2 * PANEL_MARGIN : PANEL_MARGIN;
  return {
    left: { left: PANEL_MARGIN, top: PANEL_MARGIN, bottom: sideBottom, width: LEFT_PANEL_WIDTH },
    right: { right: PANEL_MARGIN, top: PANEL_MARGIN, bottom: sideBottom, width: RIGHT_PANEL_WIDTH },
    timeline: movie
      ? { left: PANEL_MARGIN, right: PANEL_MARGIN, bottom: PANEL_MARGIN, height: TIMELINE_HEIGHT }
      : null,
    viewport: {
      left: LEFT_PANEL_WIDTH + 2 * PANEL_MARGIN + VIEWPORT_GAP,
      right: RIGHT_PANEL_WIDTH + 2 * PANEL_MARGIN + VIEWPORT_GAP,
      top: PANEL_MARGIN + VIEWPORT_GAP,
      bottom: (movie ? TIMELINE_HEIGHT + PANEL_MARGIN : 0) + PANEL_MARGIN + VIEWPORT_GAP,
    },
  };
}

/** A panel box as CSS offsets. */
export function boxStyle(box: PanelBox): Record<string, number> {
  const style: Record<string, number> = {};
  for (const [k, v] of Object.entries(box)) if (v !== undefined) style[k] = v;
  return style;
}
