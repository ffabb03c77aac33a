/**
 * Space does two things: held, it turns pointer presses in the viewport into camera pans;
 * tapped, it plays or pauses. A tap is a press and release of Space with no pointer press in
 * between, not longer than `SPACE_TAP_MAX_MS`, that started outside text fields and dialogs.
 */
import { useEffect } from "react";
import { actionById, runAction, type ActionContext } from "./actions";
import { actionContext } from "./context";
import { isTextEntry } from "./keys";

/** A longer hold was meant for panning, even when the pointer never pressed. */
export const SPACE_TAP_MAX_MS = 500;

interface SpaceKey {
  code: string;
  repeat?: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

export interface SpaceTap {
  down(event: SpaceKey, now: number, blocked: boolean): void;
  /** True when this release completes a tap. */
  up(event: SpaceKey, now: number): boolean;
  /** A pointer press or lost focus: the Space held now is not a tap. */
  cancel(): void;
}

export function createSpaceTap(): SpaceTap {
  let since: number | null = null;
  return {
    down(event, now, blocked) {
      if (event.code !== "Space" || event.repeat) return;
      since = blocked || isTextEntry(event.target) ? null : now;
    },
    up(event, now) {
      if (event.code !== "Space" || since === null) return false;
      const tap = now - since <= SPACE_TAP_MAX_MS;
      since = null;
      // A focused button would take the release as a click.
      event.preventDefault();
      return tap;
    },
    cancel() {
      since = null;
    },
  };
}

/** Installs the Space tap while the root is mounted: it runs the play/pause action. */
export function useSpacePlayback(ctx: ActionContext = actionContext): void {
  useEffect(() => {
    const tap = createSpaceTap();
    // When the key went down and up, not when the page got round to it: a page busy drawing a
    // frame handles both late, and the gap between handling them says nothing about the hold.
    const when = (e: KeyboardEvent) => (e.timeStamp > 0 ? e.timeStamp : performance.now());
    const down = (e: KeyboardEvent) =>
      tap.down(e, when(e), ctx.document.getState().home || ctx.exporter.getState().open);
    const up = (e: KeyboardEvent) => {
      if (tap.up(e, when(e))) runAction(actionById("togglePlayback"), ctx);
    };
    const cancel = () => tap.cancel();
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    window.addEventListener("pointerdown", cancel, true);
    window.addEventListener("blur", cancel);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
      window.removeEventListener("pointerdown", cancel, true);
      window.removeEventListener("blur", cancel);
    };
  }, [ctx]);
}
