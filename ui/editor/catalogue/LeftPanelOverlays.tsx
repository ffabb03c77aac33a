import { useEffect } from "react";
import { stageHandlers } from "../../render/viewport/stageHooks";
import { ContextMenu } from "../menus";
import { openMenu } from "../menus";
import { DetailsPanel } from "./DetailsPanel";
import { DragGhost } from "./DragGhost";
import { deviceDropHandlers } from "./stageDrop";

/**
 * What the left panel draws over the editor: the catalogue's details panel, the picture of a
 * dragged model and the context menu. It also answers the stage's right-clicks and drops.
 */
export function LeftPanelOverlays() {
  useEffect(() => {
    Object.assign(stageHandlers, deviceDropHandlers, { contextMenu: openMenu });
    return () => {
      for (const k of ["accepts", "over", "drop", "contextMenu"] as const) delete stageHandlers[k];
    };
  }, []);
  return (
    <>
      <DetailsPanel />
      <DragGhost />
      <ContextMenu />
    </>
  );
}
