import type { ReactNode } from "react";
import { useEditorStore } from "../../bindings/stores";
import { Viewport } from "../../render/viewport/Viewport";
import { BottomBar } from "./BottomBar";
import { ExportButton } from "./ExportButton";
import { LeftPanel } from "./LeftPanel";
import { boxStyle, frameLayout, PANEL_MARGIN, TIMELINE_HEIGHT } from "../theme";
import css from "./frame.module.css";

/**
 * What the panels of the editor put into the frame. Each is filled by the panel that owns it;
 * a slot left empty shows its panel's outline and nothing inside.
 */
export interface FrameSlots {
  filePanel?: ReactNode;
  catalogue?: ReactNode;
  inspector?: ReactNode;
  timeline?: ReactNode;
  /** The device-model switch and frame-format picker, above the frame's left end. */
  framePickers?: ReactNode;
  /** Dialogs and overlays drawn over everything: export dialog, drag ghost, context menu. */
  overlays?: ReactNode;
}

const BOTTOM_BAR_GAP = 20;

/** The editor: the viewport over the whole window with the floating panels around it. */
export function EditorFrame(slots: FrameSlots) {
  const mode = useEditorStore((s) => s.project.mode);
  const layout = frameLayout(mode);
  return (
    <div className={css.frame} data-testid="editor">
      <Viewport
        insets={layout.viewport}
        aboveFrame={{ left: slots.framePickers, right: <ExportButton /> }}
      />
      <BottomBar
        bottom={(mode === "movie" ? TIMELINE_HEIGHT + PANEL_MARGIN : 0) + BOTTOM_BAR_GAP}
      />
      <LeftPanel
        style={boxStyle(layout.left)}
        filePanel={slots.filePanel}
        catalogue={slots.catalogue}
      />
      <aside className={css.panel} style={boxStyle(layout.right)} data-testid="inspector-panel">
        {slots.inspector}
      </aside>
      {layout.timeline && (
        <section
          className={css.panel}
          style={boxStyle(layout.timeline)}
          data-testid="timeline-panel"
        >
          {slots.timeline}
        </section>
      )}
      {slots.overlays}
    </div>
  );
}
