import { useEffect } from "react";
import { useEditorStore } from "../../bindings/stores";
import { editorStore } from "../../model/editorStore";
import { stepPlayback } from "./model/playback";

/**
 * Advances the playhead on every display frame by the real time elapsed since the last one while
 * playing. A new loop starts when playback stops, the duration or the loop flag changes, and the
 * loop ends with the panel.
 */
export function usePlayback(): void {
  const playing = useEditorStore((s) => s.playing);
  const duration = useEditorStore((s) => s.project.duration);
  const loop = useEditorStore((s) => s.project.loop);
  useEffect(() => {
    if (!playing) return;
    let last = performance.now();
    let frame = requestAnimationFrame(function tick(now) {
      const state = editorStore.getState();
      const step = stepPlayback(state.playhead, (now - last) / 1000, duration, loop);
      last = now;
      state.setPlayhead(step.t);
      if (step.stop) {
        editorStore.getState().setPlaying(false);
        return;
      }
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [playing, duration, loop]);
}
