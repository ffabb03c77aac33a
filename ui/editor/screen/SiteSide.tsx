import { LoaderCircle, Play } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useEditorStore } from "../../bindings/stores";
import type { DeviceModel } from "../../model/catalog";
import { easingPresets } from "../../model/animation";
import { editorStore } from "../../model/editorStore";
import { beginGesture, type Gesture } from "../../model/edits";
import type { SiteMedia } from "../../model/project";
import {
  animateSiteScroll,
  checkSiteAddress,
  draggedScroll,
  scrollStep,
  siteTimeAt,
} from "../../model/screenMedia";
import { recordAvailable, startSiteRecording, useSiteRecordingStatus } from "../../render/sites";
import { useDrag } from "../../input/useDrag";
import {
  createFrameThrottle,
  type FrameThrottle,
  KeyframeToggle,
  NumberField,
  Select,
} from "../controls";
import { useTranslate } from "../language";
import { SitePreviewPainter } from "./sitePreviewPainter";
import styles from "./ScreenTab.module.css";

export const SCROLL_HISTORY = "rolagem do site";
const PREVIEW_MAX_HEIGHT = 220;
const easingChoices = easingPresets.filter((p) => p.id !== "hold");

/** Whether the shell can record sites; asked once per page. */
let availability: Promise<boolean> | null = null;
function useRecordAvailable(): boolean | null {
  const [available, setAvailable] = useState<boolean | null>(null);
  useEffect(() => {
    let live = true;
    availability ??= recordAvailable();
    void availability.then((a) => live && setAvailable(a));
    return () => {
      live = false;
    };
  }, []);
  return available;
}

/** The address field, "Gravar", and for a recorded site its preview and scroll controls. */
export function SiteSide(props: { deviceId: string; site: SiteMedia | null; model: DeviceModel }) {
  const { deviceId, site, model } = props;
  const t = useTranslate();
  const status = useSiteRecordingStatus((s) => s[deviceId]);
  const available = useRecordAvailable();
  const [address, setAddress] = useState(site?.url ?? "");
  const [addressError, setAddressError] = useState<string | null>(null);
  const busy = status?.busy ?? false;
  const canRecord = available === true && !busy && address.trim() !== "";

  const record = () => {
    if (!canRecord) return;
    const checked = checkSiteAddress(address);
    if (!checked) return;
    if ("error" in checked) {
      setAddressError(checked.error);
      return;
    }
    setAddressError(null);
    void startSiteRecording(deviceId, checked.url, model);
  };
  const error = addressError ?? (busy ? null : (status?.error ?? null));

  return (
    <div className={styles.siteSide}>
      <div className={styles.addressRow}>
        <input
          className={styles.address}
          type="text"
          inputMode="url"
          aria-label={t("Endereço")}
          placeholder={t("exemplo.com")}
          value={address}
          spellCheck={false}
          autoFocus
          onChange={(e) => {
            setAddress(e.target.value);
            setAddressError(null);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") record();
          }}
        />
        <button
          type="button"
          className={`${styles.button} ${styles.primary}`}
          disabled={!canRecord}
          onClick={record}
          aria-busy={busy}
        >
          {busy && <LoaderCircle size={13} className={styles.spinner} aria-hidden />}
          {busy ? t("Gravando") : t("Gravar")}
        </button>
      </div>
      {available === false && (
        <p className={styles.note}>{t("A gravação de sites só funciona no aplicativo.")}</p>
      )}
      {busy && (
        <p className={styles.note}>
          {t("Rolando a página e filmando — leva a duração da rolagem, uns 20 a 30 segundos.")}
        </p>
      )}
      {error && (
        <p className={styles.error} role="alert">
          {t(error)}
        </p>
      )}
      {site && <SiteScroll deviceId={deviceId} site={site} model={model} />}
    </div>
  );
}

function SiteScroll(props: { deviceId: string; site: SiteMedia; model: DeviceModel }) {
  const { deviceId, site, model } = props;
  const t = useTranslate();
  const siteTime = useEditorStore((s) => siteTimeAt(s.project, s.playhead, deviceId));
  const [easing, setEasing] = useState("linear");
  const update = (value: number) =>
    editorStore.getState().updateDevice(deviceId, { siteTime: value });

  const animate = () => {
    const preset = easingChoices.find((p) => p.id === easing) ?? easingChoices[0];
    animateSiteScroll(editorStore, deviceId, preset.easing);
  };

  return (
    <>
      <SitePreview deviceId={deviceId} site={site} model={model} siteTime={siteTime} />
      <div className={styles.fieldRow}>
        <NumberField
          label={t("Rolagem")}
          value={siteTime * 100}
          onChange={(v) => update(v / 100)}
          min={0}
          max={100}
          step={0.1}
          precision={1}
          suffix="%"
          historyLabel={SCROLL_HISTORY}
        />
        <KeyframeToggle targetId={deviceId} path="siteTime" />
      </div>
      <Select
        value={easing}
        options={easingChoices.map((p) => ({ value: p.id, label: t(p.label) }))}
        onChange={setEasing}
        historyLabel={null}
        label={t("Easing")}
      />
      <button
        type="button"
        className={styles.button}
        title={t("Cria keyframes do início ao fim da gravação, ao longo do projeto")}
        onClick={animate}
      >
        <Play size={12} aria-hidden />
        {t("Animar rolagem")}
      </button>
    </>
  );
}

/** The page at the current scroll; dragging it vertically scrolls. */
function SitePreview(props: {
  deviceId: string;
  site: SiteMedia;
  model: DeviceModel;
  siteTime: number;
}) {
  const { deviceId, site, model, siteTime } = props;
  const canvas = useRef<HTMLCanvasElement>(null);
  const painter = useRef<SitePreviewPainter | null>(null);
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    const made = new SitePreviewPainter(site, canvas.current!);
    painter.current = made;
    return () => made.dispose();
  }, [site]);
  useEffect(() => painter.current?.show(siteTime), [site, siteTime]);

  const drag = useRef<{
    gesture: Gesture;
    throttle: FrameThrottle<number>;
    atPress: number;
    pressY: number;
    height: number;
  } | null>(null);
  const start = useDrag({
    threshold: 0,
    onStart: (press) => {
      const gesture = beginGesture(editorStore, SCROLL_HISTORY, { atPress: true });
      const state = editorStore.getState();
      drag.current = {
        gesture,
        throttle: createFrameThrottle((v: number) =>
          gesture.apply((s) => s.updateDevice(deviceId, { siteTime: v })),
        ),
        atPress: siteTimeAt(state.project, state.playhead, deviceId),
        pressY: press.y,
        height: canvas.current!.getBoundingClientRect().height,
      };
      setDragging(true);
    },
    onMove: ({ event }) => {
      const d = drag.current;
      if (!d) return;
      const step = scrollStep(model, site.duration);
      d.throttle.push(draggedScroll(d.atPress, d.pressY, event.clientY, d.height, step));
    },
    onEnd: () => {
      drag.current?.throttle.flush();
      drag.current?.gesture.end();
      drag.current = null;
      setDragging(false);
    },
  });

  const aspect = site.width / site.height;
  const height = Math.min(PREVIEW_MAX_HEIGHT, 244 / aspect);
  return (
    <div className={styles.sitePreviewWell}>
      <canvas
        ref={canvas}
        className={styles.sitePreview}
        data-testid="site-preview"
        data-dragging={dragging || undefined}
        width={Math.round(height * aspect * 2)}
        height={Math.round(height * 2)}
        style={{ width: height * aspect, height }}
        onPointerDown={(e) => {
          e.preventDefault();
          start(e);
        }}
      />
    </div>
  );
}
