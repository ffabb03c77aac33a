/**
 * Where a layer row dropped on another row lands, as an index of the front-to-back order.
 * `from` is the dragged row's index, `onto` the row under the pointer, `below` whether the
 * pointer was in that row's lower half. Null when the order would not change.
 */
export function layerDropIndex(from: number, onto: number, below: boolean): number | null {
  if (from === onto) return null;
  let to = below ? onto + 1 : onto;
  // Taking the dragged row out first shifts every later place up by one.
  if (from < to) to -= 1;
  return to === from ? null : to;
}

/** Whether a pointer at `y` falls in the lower half of a row spanning `top` … `top + height`. */
export function inLowerHalf(y: number, top: number, height: number): boolean {
  return y - top > height / 2;
}
