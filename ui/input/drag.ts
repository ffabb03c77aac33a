/**
 * One pointer drag from press to release: every scrubber, handle, marquee and camera drag in the
 * interface goes through here, so they all treat thresholds, cancellation and clean-up alike.
 */

export interface DragPoint {
  x: number;
  y: number;
}

export interface DragMove {
  /** Offset from the press point, in CSS pixels. */
  dx: number;
  dy: number;
  /** Offset from the previous move. */
  stepX: number;
  stepY: number;
  event: PointerEvent;
}

export interface DragHandlers {
  /** Pixels the pointer must travel before the drag starts; 0 starts it at once. */
  threshold?: number;
  /** The pointer passed the threshold: the drag is on. */
  onStart?(press: DragPoint, event: PointerEvent | null): void;
  onMove?(move: DragMove): void;
  /**
   * The drag is over: released, cancelled by the system, or cut short by its owner
   * (`event` is null then). Called only when the drag started.
   */
  onEnd?(event: PointerEvent | null): void;
  /** Released before the threshold was passed. */
  onClick?(event: PointerEvent): void;
}

export interface DragSession {
  /** Ends the drag now (an unmounted owner, a modal opening); the end handler still runs. */
  cancel(): void;
  readonly started: boolean;
}

/** Starts following the pointer from a press at `press`; listens on the window until release. */
export function startDrag(press: DragPoint, handlers: DragHandlers): DragSession {
  const threshold = handlers.threshold ?? 0;
  let started = false;
  let done = false;
  let lastX = press.x;
  let lastY = press.y;

  const begin = (event: PointerEvent | null) => {
    started = true;
    handlers.onStart?.(press, event);
  };

  const move = (event: PointerEvent) => {
    const dx = event.clientX - press.x;
    const dy = event.clientY - press.y;
    if (!started) {
      if (Math.hypot(dx, dy) < threshold) return;
      begin(event);
      if (done) return;
    }
    const stepX = event.clientX - lastX;
    const stepY = event.clientY - lastY;
    lastX = event.clientX;
    lastY = event.clientY;
    handlers.onMove?.({ dx, dy, stepX, stepY, event });
  };

  const finish = (event: PointerEvent | null, released: boolean) => {
    if (done) return;
    done = true;
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
    window.removeEventListener("pointercancel", cancelled);
    if (started) handlers.onEnd?.(event);
    else if (released && event) handlers.onClick?.(event);
  };
  const up = (event: PointerEvent) => finish(event, true);
  const cancelled = (event: PointerEvent) => finish(event, false);

  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
  window.addEventListener("pointercancel", cancelled);
  if (threshold <= 0) begin(null);

  return {
    cancel: () => finish(null, false),
    get started() {
      return started;
    },
  };
}
