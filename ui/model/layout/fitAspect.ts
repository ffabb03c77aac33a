/** A box of a given aspect fitted inside an area, as large as it fits. */
export interface FittedBox {
  width: number;
  height: number;
}

/**
 * The largest box of `aspect` (width ÷ height) that fits in a `width` × `height` area:
 * the full width when that is not too tall, else the full height. Areas without size
 * (or an aspect that is not a positive number) give null, so callers keep their last box
 * while a panel is still being laid out.
 */
export function fitAspect(width: number, height: number, aspect: number): FittedBox | null {
  if (!(width > 0) || !(height > 0) || !(aspect > 0) || !Number.isFinite(aspect)) return null;
  const tall = width / aspect;
  if (tall <= height) return { width, height: tall };
  return { width: height * aspect, height };
}
