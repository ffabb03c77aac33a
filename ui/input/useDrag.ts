import { useCallback, useEffect, useRef } from "react";
import { startDrag, type DragHandlers, type DragSession } from "./drag";

/**
 * A press handler that starts a drag with the handlers of the latest render. A drag still going
 * when the component goes away is ended, so no window listener outlives its owner.
 */
export function useDrag(
  handlers: DragHandlers & {
    /** Decides whether a press starts a drag at all (button, modifiers, disabled state). */
    accept?(event: React.PointerEvent): boolean;
  },
): (event: React.PointerEvent) => void {
  const latest = useRef(handlers);
  const session = useRef<DragSession | null>(null);
  useEffect(() => {
    latest.current = handlers;
  });
  useEffect(() => () => session.current?.cancel(), []);

  return useCallback((event: React.PointerEvent) => {
    const accept = latest.current.accept;
    if (accept ? !accept(event) : event.button !== 0) return;
    session.current?.cancel();
    const own = startDrag(
      { x: event.clientX, y: event.clientY },
      {
        threshold: latest.current.threshold,
        onStart: (p, e) => latest.current.onStart?.(p, e),
        onMove: (m) => latest.current.onMove?.(m),
        onEnd: (e) => {
          if (session.current === own) session.current = null;
          latest.current.onEnd?.(e);
        },
        onClick: (e) => {
          if (session.current === own) session.current = null;
          latest.current.onClick?.(e);
        },
      },
    );
    session.current = own;
  }, []);
}
