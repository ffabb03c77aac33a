import { useEffect, useRef, useState } from "react";
import type { DeviceModel } from "../../model/catalog";
import { hatchedOutline } from "../../render/turntable/hatchedOutline";
import css from "./Catalogue.module.css";

/** The striped rim of the model a tile is dragging, at the frame it showed. */
export function HatchedOutline({ entry, frame }: { entry: DeviceModel; frame: number }) {
  const box = useRef<HTMLDivElement>(null);
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    const size = box.current?.clientWidth || 100;
    void hatchedOutline(entry, frame, size).then((u) => live && setUrl(u));
    return () => {
      live = false;
    };
  }, [entry, frame]);
  return (
    <div ref={box} className={css.outline} data-testid="hatched-outline">
      {url && <img src={url} alt="" draggable={false} />}
    </div>
  );
}
