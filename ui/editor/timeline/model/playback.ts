/** One step of playback: the playhead advanced by real elapsed time, wrapping or stopping at the end. */

export interface PlaybackStep {
  t: number;
  /** Playback ends here (the duration was reached without loop). */
  stop: boolean;
}

export function stepPlayback(
  playhead: number,
  elapsed: number,
  duration: number,
  loop: boolean,
): PlaybackStep {
  const next = playhead + Math.max(0, elapsed);
  if (next < duration) return { t: next, stop: false };
  // The overshoot is dropped: a loop always starts again from exactly 0.
  return loop ? { t: 0, stop: false } : { t: duration, stop: true };
}
