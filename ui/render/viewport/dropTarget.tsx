import type { DragEvent as ReactDragEvent } from "react";
import { stageHandlers, useDropRing } from "./stageHooks";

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
      const x = Math.min(box.width, Math.max(0, e.clientX - box.left));
      const y = Math.min(box.height, Math.max(0, e.clientY - box.top));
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

/** The accent ring under a drag over the frame. */
export function DropRing() {
  const ring = useDropRing((s) => s.ring);
  if (!ring) return null;
  return (
    <div
      data-testid="drop-ring"
      style={{
        position: "absolute",
        left: ring.x - RING / 2,
        top: ring.y - RING / 2,
        width: RING,
        height: RING,
        borderRadius: "50%",
        border: "2px solid var(--accent, #0a84ff)",
        boxShadow: "0 0 0 4px var(--accent-soft, transparent)",
        pointerEvents: "none",
      }}
    />
  );
}
