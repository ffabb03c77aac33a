import { useShallow } from "../../bindings/stores";
import { memo } from "react";
import { findDeviceModel, type DeviceModel } from "../../model/catalog";
import { DeviceThumbnail } from "../../render/turntable/Thumbnails";
import { useDeviceDrag } from "./deviceDrag";
import css from "./Catalogue.module.css";

const GHOST = 124;
const OUTSIDE_SCALE = 92 / 124;

/** The picture itself: the same through a drag, so pointer moves do not redraw it. */
const GhostPicture = memo(function GhostPicture({
  model,
  color,
  frame,
}: {
  model: DeviceModel;
  color: string | undefined;
  frame: number;
}) {
  return <DeviceThumbnail entry={model} color={color} base={frame} mark={false} lazy={false} />;
});

/** The picture that follows the pointer while a model is dragged, grabbed where it was pressed. */
export function DragGhost() {
  const { item, x, y, overCanvas, anchor, frame } = useDeviceDrag(
    useShallow((s) => ({
      item: s.item,
      x: s.x,
      y: s.y,
      overCanvas: s.overCanvas,
      anchor: s.anchor,
      frame: s.frame,
    })),
  );
  const model = item ? findDeviceModel(item.modelId) : undefined;
  if (!item || !model) return null;
  return (
    <div
      className={css.ghost}
      data-testid="drag-ghost"
      data-over={overCanvas || undefined}
      style={{
        width: GHOST,
        left: x - anchor.x * GHOST,
        top: y - anchor.y * GHOST,
        transformOrigin: `${anchor.x * 100}% ${anchor.y * 100}%`,
        transform: `scale(${overCanvas ? 1 : OUTSIDE_SCALE})`,
      }}
    >
      <GhostPicture model={model} color={item.color} frame={frame} />
    </div>
  );
}
