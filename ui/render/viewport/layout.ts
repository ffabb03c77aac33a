/** The largest frame of aspect `aspect` (width / height) that fits the area. */
export function fitFrame(areaWidth: number, areaHeight: number, aspect: number) {
  const a = Number.isFinite(aspect) && aspect > 0 ? aspect : 16 / 9;
  const w = Math.max(0, areaWidth);
  const h = Math.max(0, areaHeight);
  if (w / a <= h) return { width: w, height: w / a };
  return { width: h * a, height: h };
}
