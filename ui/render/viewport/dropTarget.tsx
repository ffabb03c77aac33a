import type { DragEvent as ReactDragEvent } from "react";
import { createPortal } from "react-dom";
import { stageHandlers, useDropRing } from "./stageHooks";
import css from "./dropTarget.module.css";

const RING = 24;

/** The stage's container as a drop target for what the editor's handlers accept. */
export function useStageDrop(stage: HTMLElement | null) {
  const accepts = (e: ReactDragEvent) => stageHandlers.accepts?.(e.nativeEvent) ?? false;
  return {
    onDragOver(e: ReactDragEvent) {
      if (!accepts(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
      stageHandlers.over?.(true);
      const box = stage?.getBoundingClientRect();
      if (!box) return;
      const x = box.left + Math.min(box.width, Math.max(0, e.clientX - box.left));
      const y = box.top + Math.min(box.height, Math.max(0, e.clientY - box.top));
      const ring = useDropRing.getState().ring;
      if (!ring || ring.x !== x || ring.y !== y) useDropRing.setState({ ring: { x, y } });
    },
    onDragLeave(e: ReactDragEvent) {
      // Moving between the container's own children is not leaving it.
      const next = e.relatedTarget as Node | null;
      if (next && (e.currentTarget as Node).contains(next)) return;
      useDropRing.setState({ ring: null });
      stageHandlers.over?.(false);
    },
    onDrop(e: ReactDragEvent) {
      useDropRing.setState({ ring: null });
      if (!accepts(e) || !stage) return;
      e.preventDefault();
      stageHandlers.drop?.(e.nativeEvent, stage.getBoundingClientRect());
    },
  };
}

/**
 * The accent ring under a drag over the frame. It sits in the page's top layer rather than
 * inside the frame, so it shows above the floating picture that follows the same pointer (and
 * above the 3D canvas) instead of under them.
 */
export function DropRing() {
  const ring = useDropRing((s) => s.ring);
  if (!ring) return null;
  return createPortal(
    <div
      className={css.ring}
      data-testid="drop-ring"
      style={{ left: ring.x - RING / 2, top: ring.y - RING / 2, width: RING, height: RING }}
    />,
    document.body,
  );
}
