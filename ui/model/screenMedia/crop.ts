/**
 * The crop dialog's geometry: a picture covers a viewport of the screen's aspect, is zoomed
 * and panned by the user, and the visible part is what the screen gets.
 */
import type { Size2 } from "../catalog";

export interface Pan {
  x: number;
  y: number;
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const CROP_WIDTH = 340;
export const CROP_MAX_HEIGHT = 400;
export const ZOOM_MIN = 1;
export const ZOOM_MAX = 5;
/** Zoom change per wheel unit (a notch is about 100). */
export const WHEEL_ZOOM = 0.002;

/** The dialog's viewport for a screen of `aspect` (width ÷ height). */
export function cropViewport(aspect: number): Size2 {
  const height = CROP_WIDTH / aspect;
  if (height <= CROP_MAX_HEIGHT) return { width: CROP_WIDTH, height };
  return { width: CROP_MAX_HEIGHT * aspect, height: CROP_MAX_HEIGHT };
}

/** The scale at which the picture just covers the viewport. */
export function coverScale(view: Size2, image: Size2): number {
  return Math.max(view.width / image.width, view.height / image.height);
}

export function clampZoom(zoom: number): number {
  if (!Number.isFinite(zoom)) return ZOOM_MIN;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
}

/** The zoom after a wheel turn of `deltaY`. */
export function wheelZoom(zoom: number, deltaY: number): number {
  return clampZoom(zoom - deltaY * WHEEL_ZOOM);
}

/** How far the picture may move from centre on each axis and still cover the viewport. */
export function panLimits(view: Size2, image: Size2, zoom: number): Pan {
  const s = coverScale(view, image) * zoom;
  return {
    x: Math.max(0, (image.width * s - view.width) / 2),
    y: Math.max(0, (image.height * s - view.height) / 2),
  };
}

const clampTo = (v: number, limit: number) => Math.min(limit, Math.max(-limit, v));

export function clampPan(view: Size2, image: Size2, zoom: number, pan: Pan): Pan {
  const limit = panLimits(view, image, zoom);
  return { x: clampTo(pan.x, limit.x), y: clampTo(pan.y, limit.y) };
}

/** Where the picture is drawn in the viewport. */
export function imagePlacement(view: Size2, image: Size2, zoom: number, pan: Pan): Rect {
  const s = coverScale(view, image) * zoom;
  const width = image.width * s;
  const height = image.height * s;
  return {
    left: view.width / 2 + pan.x - width / 2,
    top: view.height / 2 + pan.y - height / 2,
    width,
    height,
  };
}

/** The part of the picture, in its own pixels, that the viewport shows. */
export function sourceRect(view: Size2, image: Size2, zoom: number, pan: Pan): Rect {
  const s = coverScale(view, image) * zoom;
  const placed = imagePlacement(view, image, zoom, pan);
  return {
    left: -placed.left / s,
    top: -placed.top / s,
    width: view.width / s,
    height: view.height / s,
  };
}
