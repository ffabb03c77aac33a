import { useEffect, useMemo, useRef, useState } from "react";
import type { Size2 } from "../../model/catalog";
import type { ImageMedia } from "../../model/project";
import {
  clampPan,
  clampZoom,
  cropViewport,
  IMAGE_UNREADABLE,
  imagePlacement,
  wheelZoom,
  ZOOM_MAX,
  ZOOM_MIN,
  type Pan,
} from "../../model/screenMedia";
import { useDrag } from "../../input/useDrag";
import { NumberField } from "../controls";
import { useTranslate } from "../language";
import { Modal } from "../modal";
import { PictureError, renderCrop, type OpenedPicture } from "./pictureFile";
import styles from "./CropDialog.module.css";

export interface CropDialogProps {
  picture: OpenedPicture;
  /** The screen's exact pixel size: what "Aplicar" produces. */
  output: Size2;
  /** Under the title, before the size (the device's name, or the cover's). */
  subtitle: string;
  onApply(media: ImageMedia): void;
  onCancel(): void;
}

const CENTRE: Pan = { x: 0, y: 0 };

/** "Ajustar imagem": zoom and pan a picture over a viewport of the screen's proportions. */
export function CropDialog({ picture, output, subtitle, onApply, onCancel }: CropDialogProps) {
  const t = useTranslate();
  const view = useMemo(() => cropViewport(output.width / output.height), [output]);
  const size = useMemo(() => ({ width: picture.width, height: picture.height }), [picture]);
  const [zoom, setZoomState] = useState(1);
  const [pan, setPan] = useState<Pan>(CENTRE);
  const [dragging, setDragging] = useState(false);
  const [error, setError] = useState<PictureError | null>(null);
  const [loaded, setLoaded] = useState(false);
  const latest = useRef({ zoom, pan });
  useEffect(() => {
    latest.current = { zoom, pan };
  });

  const setZoom = (next: number) => {
    const z = clampZoom(next);
    setZoomState(z);
    setPan((p) => clampPan(view, size, z, p));
  };

  const panFrom = useRef<Pan>(CENTRE);
  const startPan = useDrag({
    threshold: 0,
    onStart: () => {
      panFrom.current = latest.current.pan;
      setDragging(true);
    },
    onMove: ({ dx, dy }) =>
      setPan(
        clampPan(view, size, latest.current.zoom, {
          x: panFrom.current.x + dx,
          y: panFrom.current.y + dy,
        }),
      ),
    onEnd: () => setDragging(false),
  });

  // A wheel listener that may cancel the page's scroll needs to be non-passive.
  const viewport = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = viewport.current!;
    const wheel = (event: WheelEvent) => {
      event.preventDefault();
      const z = wheelZoom(latest.current.zoom, event.deltaY);
      setZoomState(z);
      setPan((p) => clampPan(view, size, z, p));
    };
    el.addEventListener("wheel", wheel, { passive: false });
    return () => el.removeEventListener("wheel", wheel);
  }, [view, size]);

  const apply = () => {
    try {
      onApply(renderCrop(picture, view, zoom, pan, output));
    } catch (e) {
      setError(e instanceof PictureError ? e : new PictureError(String(e)));
    }
  };

  const placed = imagePlacement(view, size, zoom, pan);
  return (
    <Modal
      onClose={onCancel}
      label={t("Ajustar imagem")}
      className={styles.dialog}
      testId="crop-dialog"
    >
      <header className={styles.header}>
        <h2 className={styles.title}>{t("Ajustar imagem")}</h2>
        <p className={styles.subtitle}>
          {subtitle} · {output.width} × {output.height}
        </p>
      </header>
      <div
        ref={viewport}
        className={styles.viewport}
        data-testid="crop-viewport"
        data-dragging={dragging || undefined}
        style={{ width: view.width, height: view.height }}
        onPointerDown={(e) => {
          e.preventDefault();
          startPan(e);
        }}
      >
        <img
          src={picture.image.src}
          alt=""
          draggable={false}
          onLoad={() => setLoaded(true)}
          onError={() => setError(new PictureError(IMAGE_UNREADABLE))}
          className={styles.image}
          style={{
            width: placed.width,
            height: placed.height,
            transform: `translate(${placed.left}px, ${placed.top}px)`,
          }}
        />
      </div>
      <div className={styles.zoom}>
        <NumberField
          label={t("Zoom")}
          value={zoom}
          onChange={setZoom}
          min={ZOOM_MIN}
          max={ZOOM_MAX}
          step={0.02}
          precision={2}
          suffix="×"
          historyLabel={null}
        />
      </div>
      {error && (
        <p className={styles.error} role="alert">
          {t(error.text, error.params)}
        </p>
      )}
      <footer className={styles.footer}>
        <button type="button" className={styles.button} onClick={onCancel}>
          {t("Cancelar")}
        </button>
        <button
          type="button"
          className={`${styles.button} ${styles.primary}`}
          disabled={!loaded}
          onClick={apply}
        >
          {t("Aplicar")}
        </button>
      </footer>
    </Modal>
  );
}
