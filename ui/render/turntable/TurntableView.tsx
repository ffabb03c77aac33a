import { LoaderCircle } from "lucide-react";
import { useRef, useState, type ReactNode } from "react";
import { translate } from "../../model/i18n";
import { STRIP_FRAMES, turntableFrame } from "./turntableFrame";
import css from "./turntable.module.css";

export interface TurntableViewProps {
  /** The strip's URL; undefined shows the fallback. */
  src: string | undefined;
  fallback?: ReactNode;
  /** Drawn over the picture (download marks). */
  overlay?: ReactNode;
  direction?: 1 | -1;
  /** The frame shown while the pointer is away, 0 … 23. */
  base?: number;
  /** Told of the frame on show, for drags that carry it along. */
  onFrame?: (frame: number) => void;
  onError?: () => void;
  /** The strip is still being made (no `src` yet): the box shows that it is loading. */
  pending?: boolean;
}

/**
 * A square box showing one frame of a strip; sliding the pointer across it turns the model.
 * The image is loaded lazily; until it is decoded the fallback shows with a loading mark, and
 * if it fails, the fallback alone.
 */
export function TurntableView({
  src,
  fallback,
  overlay,
  direction = 1,
  base = 0,
  onFrame,
  onError,
  pending = false,
}: TurntableViewProps) {
  const [frame, setFrame] = useState<number | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const startX = useRef<number | null>(null);
  const shown = frame ?? ((base % STRIP_FRAMES) + STRIP_FRAMES) % STRIP_FRAMES;
  const [decoded, setDecoded] = useState<string | null>(null);
  const broken = !src || failed === src;
  const loading = broken ? pending && !src : decoded !== src;
  const show = (f: number | null) => {
    setFrame(f);
    onFrame?.(f ?? base);
  };
  return (
    <div
      className={css.view}
      onPointerMove={(e) => {
        if (startX.current === null) startX.current = e.clientX;
        const width = e.currentTarget.getBoundingClientRect().width;
        show(turntableFrame(e.clientX - startX.current, width, direction, base));
      }}
      onPointerLeave={() => {
        startX.current = null;
        show(null);
      }}
      data-frame={shown}
    >
      {(broken || loading) && fallback}
      {!broken && (
        <img
          className={css.strip}
          src={src}
          alt=""
          loading="lazy"
          decoding="async"
          draggable={false}
          style={{
            transform: `translateX(-${(shown * 100) / STRIP_FRAMES}%)`,
            opacity: loading ? 0 : 1,
          }}
          onLoad={(e) => {
            const img = e.currentTarget;
            const done = () => setDecoded(src);
            img.decode().then(done, done);
          }}
          onError={() => {
            setFailed(src);
            onError?.();
          }}
        />
      )}
      {loading && (
        <LoaderCircle
          className={css.spinner}
          size={16}
          role="status"
          aria-label={translate("Carregando…")}
          data-testid="thumbnail-loading"
        />
      )}
      {overlay}
    </div>
  );
}
