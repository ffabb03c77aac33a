import { useEffect, useState } from "react";
import type { DeviceModel } from "../../model/catalog";
import type { ScenePreset } from "../../model/presets";
import { translate } from "../../model/i18n";
import { useIsModelCached, useModelProgress } from "../models/modelFiles";
import { liveFrontFrame, renderTurntableStrip } from "./stripRenderer";
import { TurntableView } from "./TurntableView";
import { progressAngle, STRIP_FRAMES } from "./turntableFrame";
import css from "./turntable.module.css";

/** Live strips wait this long, so thumbnails that only flash by while scrolling start no render. */
export const LIVE_STRIP_DELAY_MS = 150;
const PLACEHOLDER_HEIGHT = 52;

export const shippedStrip = (modelId: string) => `/turntables/${modelId}.webp`;
export const familyStrip = (familyId: string) => `/turntables/cena-${familyId}.webp`;
export const presetPicture = (presetId: string) => `/preset-previews/${presetId}.webp`;

/**
 * The frame of a live strip that matches frame `base` of a shipped one (whose frame 0 shows the
 * front): moved by half a turn for the models the strip renderer turned round.
 */
export function liveBase(entry: Pick<DeviceModel, "id">, base: number): number {
  return (base + liveFrontFrame(entry.id)) % STRIP_FRAMES;
}

/** Whether an element is (near) the visible part of its scroll area. */
export function useOnScreen(): [(el: Element | null) => void, boolean] {
  const [el, setEl] = useState<Element | null>(null);
  const [visible, setVisible] = useState(typeof IntersectionObserver === "undefined");
  useEffect(() => {
    if (!el || typeof IntersectionObserver === "undefined") return;
    const watch = new IntersectionObserver(([e]) => setVisible(e.isIntersecting), {
      rootMargin: "80px",
    });
    watch.observe(el);
    return () => watch.disconnect();
  }, [el]);
  return [setEl, visible];
}

/** A live strip of `entry` in `color`, asked for after a short delay while `wanted`. */
export function useLiveStrip(entry: DeviceModel, color: string, wanted: boolean): string | null {
  const [url, setUrl] = useState<{ key: string; url: string } | null>(null);
  const key = `${entry.id}|${color}`;
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    const timer = setTimeout(() => {
      renderTurntableStrip(entry, color).then(
        (u) => live && setUrl({ key, url: u }),
        (e: unknown) => console.warn("[miniDevice] tira falhou:", e),
      );
    }, LIVE_STRIP_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [entry, color, wanted, key]);
  return url?.key === key ? url.url : null;
}

function DownloadMark({ entry }: { entry: DeviceModel }) {
  const progress = useModelProgress(entry);
  const cached = useIsModelCached(entry);
  if (progress !== undefined) {
    const pct = Math.round(progress * 100);
    return (
      <span
        className={css.disc}
        title={translate("Baixando o modelo 3D — {pct}%", { pct })}
        data-testid="download-disc"
        style={{
          background: `conic-gradient(var(--disc-fill) ${progressAngle(progress)}deg, var(--disc-rest) 0deg)`,
        }}
      />
    );
  }
  if (!cached)
    return (
      <span
        className={css.badge}
        title={translate("O modelo 3D deste aparelho ainda será baixado")}
      >
        ↓
      </span>
    );
  return null;
}

function Placeholder({ entry }: { entry: DeviceModel }) {
  const { width, height } = entry.body;
  const ratio = height > 0 ? width / height : 1;
  return (
    <div className={css.centre}>
      <div
        className={css.placeholder}
        data-testid="thumbnail-placeholder"
        style={{ height: PLACEHOLDER_HEIGHT, width: Math.min(140, PLACEHOLDER_HEIGHT * ratio) }}
      />
    </div>
  );
}

export interface DeviceThumbnailProps {
  entry: DeviceModel;
  /** Another colour than the model's first has no shipped strip: it is drawn live. */
  color?: string;
  base?: number;
  /** Told of the frame on show, counted as in a shipped strip. */
  onFrame?: (frame: number) => void;
  mark?: boolean;
  /** Ask for the strip only once the box is near the visible part of its list (default). */
  lazy?: boolean;
}

/**
 * A model's turning picture: the shipped strip, else one drawn live in the wanted colour. A
 * strip is asked for only once its box is near the visible part of the list: a catalogue of
 * sixty tiles then decodes the dozen strips on show, not every one of them.
 */
export function DeviceThumbnail({
  entry,
  color,
  base = 0,
  onFrame,
  mark = true,
  lazy = true,
}: DeviceThumbnailProps) {
  const first = entry.colors[0]?.hex ?? "#888888";
  const wanted = color ?? first;
  const shipped = wanted.toLowerCase() === first.toLowerCase();
  const [shippedFailed, setShippedFailed] = useState(false);
  const [box, seen] = useOnScreen();
  const onScreen = seen || !lazy;
  const live = useLiveStrip(entry, wanted, (!shipped || shippedFailed) && onScreen);
  const overlay = mark ? <DownloadMark entry={entry} /> : null;
  if (shipped && !shippedFailed)
    return (
      <div ref={box}>
        <TurntableView
          src={onScreen ? shippedStrip(entry.id) : undefined}
          base={base}
          overlay={overlay}
          onFrame={onFrame}
          onError={() => setShippedFailed(true)}
          fallback={<Placeholder entry={entry} />}
        />
      </div>
    );
  const offset = liveBase(entry, 0);
  return (
    <div ref={box}>
      <TurntableView
        key={live ?? "waiting"}
        src={live ?? undefined}
        base={(base + offset) % STRIP_FRAMES}
        overlay={overlay}
        onFrame={onFrame && ((f) => onFrame((f - offset + STRIP_FRAMES) % STRIP_FRAMES))}
        fallback={<Placeholder entry={entry} />}
        pending={onScreen}
      />
    </div>
  );
}

/** A scene family's turning picture, turning the other way; else its icon, else a plain box. */
export function SceneFamilyThumbnail({ family }: { family: ScenePreset }) {
  const [iconFailed, setIconFailed] = useState(false);
  return (
    <TurntableView
      src={familyStrip(family.id)}
      direction={-1}
      fallback={
        <div className={css.centre}>
          {iconFailed ? (
            <div className={css.placeholder} style={{ width: 64, height: 40 }} />
          ) : (
            <img
              className={css.familyIcon}
              src={family.icon}
              alt=""
              draggable={false}
              onError={() => setIconFailed(true)}
            />
          )}
        </div>
      }
    />
  );
}

/**
 * An animation preset's picture: one frame of its preview strip (the first unless told),
 * hidden when it cannot be loaded.
 */
export function PresetPicture({ presetId, frame = 0 }: { presetId: string; frame?: number }) {
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return (
    <div className={css.view}>
      <img
        className={css.strip}
        src={presetPicture(presetId)}
        alt=""
        draggable={false}
        style={{ transform: `translateX(-${(frame * 100) / STRIP_FRAMES}%)` }}
        onError={() => setFailed(true)}
      />
    </div>
  );
}
