/**
 * How long the panel's part of the last update took, for the benchmark: `renderStart` is set by
 * the first of the panel's components to render after the benchmark cleared it, `lastCommit` by
 * each of their layout effects (the last one wins), and `draw` by the lane canvas. Timing only:
 * nothing is drawn from it.
 */
import { useLayoutEffect } from "react";

export const timelineTiming = { renderStart: 0, lastCommit: 0, draw: 0 };

export function useTimelineTiming(): void {
  // eslint-disable-next-line react-hooks/purity, react-hooks/immutability -- timing only, never drawn
  if (timelineTiming.renderStart === 0) timelineTiming.renderStart = performance.now();
  useLayoutEffect(() => {
    timelineTiming.lastCommit = performance.now() - timelineTiming.renderStart;
  });
}
