/**
 * A pointer tool as a small state machine. A tool is idle until a press it takes, pointing while
 * the pointer has not yet travelled far enough to drag, dragging until the release, and idle again
 * after a release or a cancel. What a press does is decided once, at the press, by the tool's
 * `press` function: it returns the steps of one drag kind (or null: the press is not the tool's).
 *
 * Transitions are plain calls, so a test drives a tool exactly as the window's pointer events do
 * through `toolDrag` and the one drag contract (`startDrag`, `useDrag`), without React or a page.
 */
import type { DragHandlers, DragMove } from "./drag";

export type ToolPhase = "idle" | "pointing" | "dragging";

/** What one kind of drag does at each transition. Only `move` is required. */
export interface DragSteps<P> {
  /** pointing → dragging: the pointer passed the threshold. */
  start?(): void;
  /** dragging → dragging: the pointer moved. */
  move(at: P): void;
  /** dragging → idle: released, or cancelled once under way. Defaults to nothing. */
  end?(): void;
  /** pointing → idle: released before the drag started. */
  click?(): void;
  /** pointing → idle: cancelled before the drag started. Defaults to nothing. */
  abandon?(): void;
}

export interface Tool<D, P> {
  readonly phase: ToolPhase;
  /** idle → pointing when the press is the tool's; returns whether it was. */
  onPointerDown(down: D): boolean;
  /** pointing → dragging. */
  onDragStart(): void;
  onPointerMove(at: P): void;
  /** pointing or dragging → idle, as a click or as the end of the drag. */
  onPointerUp(): void;
  /** Any phase → idle: the drag is cut short (the system took the pointer, the owner went away). */
  onCancel(): void;
}

export function createTool<D, P>(press: (down: D) => DragSteps<P> | null): Tool<D, P> {
  let phase: ToolPhase = "idle";
  let steps: DragSteps<P> | null = null;
  const finish = (last: ((s: DragSteps<P>) => void) | undefined) => {
    const own = steps;
    phase = "idle";
    steps = null;
    if (own && last) last(own);
  };
  return {
    get phase() {
      return phase;
    },
    onPointerDown(down) {
      // A press while a drag is on (a second button, a lost release) ends that drag first.
      if (phase !== "idle") this.onCancel();
      steps = press(down);
      if (!steps) return false;
      phase = "pointing";
      return true;
    },
    onDragStart() {
      if (phase !== "pointing") return;
      phase = "dragging";
      steps!.start?.();
    },
    onPointerMove(at) {
      if (phase === "dragging") steps!.move(at);
    },
    onPointerUp() {
      if (phase === "pointing") finish((s) => s.click?.());
      else if (phase === "dragging") finish((s) => s.end?.());
    },
    onCancel() {
      if (phase === "pointing") finish((s) => s.abandon?.());
      else if (phase === "dragging") finish((s) => s.end?.());
    },
  };
}

/**
 * Drives a tool from one `startDrag`: the drag contract decides the threshold and listens on the
 * window; `point` turns each move into what the tool reads.
 */
export function toolDrag<P>(
  tool: Tool<unknown, P>,
  point: (move: DragMove) => P,
  threshold = 0,
): DragHandlers {
  return {
    threshold,
    onStart: () => tool.onDragStart(),
    onMove: (move) => tool.onPointerMove(point(move)),
    onEnd: (event) => (event?.type === "pointerup" ? tool.onPointerUp() : tool.onCancel()),
    onClick: () => tool.onPointerUp(),
  };
}
