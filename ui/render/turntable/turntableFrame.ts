/** The arithmetic of turning pictures: which of a strip's frames the pointer shows, and the
 * download disc's sweep. */

export const STRIP_FRAMES = 24;
/** Share of the box width the pointer slides through before the picture turns at all. */
export const DEAD_ZONE = 0.05;
/** Share of the box width that turns the picture once round. */
export const TURN_SPAN = 0.75;

/** The frame shown while the pointer has slid `dx` px across a box `width` px wide. */
export function turntableFrame(dx: number, width: number, direction: 1 | -1, base: number): number {
  if (!(width > 0) || !Number.isFinite(dx)) return mod(base, STRIP_FRAMES);
  const d = dx * direction;
  const travel = Math.max(0, Math.abs(d) - width * DEAD_ZONE);
  const raw = Math.round((Math.sign(d) * travel * STRIP_FRAMES) / (width * TURN_SPAN));
  const steps = Math.max(-(STRIP_FRAMES - 1), Math.min(STRIP_FRAMES - 1, raw));
  return mod(steps + base, STRIP_FRAMES);
}

function mod(n: number, m: number): number {
  return ((Math.trunc(n) % m) + m) % m;
}

/** Degrees of the progress disc filled for a download at `fraction` (0 … 1). */
export function progressAngle(fraction: number): number {
  if (!Number.isFinite(fraction)) return 0;
  return Math.min(1, Math.max(0, fraction)) * 360;
}
