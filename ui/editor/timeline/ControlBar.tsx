import { Pause, Play, Repeat, Circle, UnfoldHorizontal } from "lucide-react";
import { useRef, useState, type ReactNode } from "react";
import { useEditorStore } from "../../bindings/stores";
import { editorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import { useAction } from "../actions";
import { useTranslate } from "../language";
import { TimeField } from "./TimeField";
import { useTimelineTiming } from "./timing";
import css from "./timeline.module.css";

/** Play, record, the playhead and duration fields and loop; the ruler between; zoom at the right. */
export function ControlBar({ ruler, onFit }: { ruler: ReactNode; onFit(): void }) {
  const t = useTranslate();
  const playing = useEditorStore((s) => s.playing);
  const recording = useEditorStore((s) => s.recording);
  const duration = useEditorStore((s) => s.project.duration);
  const loop = useEditorStore((s) => s.project.loop);
  const play = useAction("togglePlayback");
  const record = useAction("toggleRecording");
  const loopAction = useAction("toggleLoop");

  const playTitle = playing ? t("Pausar") : t("Reproduzir (Espaço)");
  const recordTitle = recording
    ? t("Parar gravação (Shift+R)")
    : t("Gravar: mover o 3D cria keyframes (Shift+R)");
  return (
    <div className={css.bar}>
      <div className={css.controls}>
        <button
          type="button"
          className={css.iconButton}
          title={playTitle}
          aria-label={playTitle}
          data-testid="timeline-play"
          onClick={play.run}
        >
          {playing ? (
            <Pause size={15} fill="currentColor" />
          ) : (
            <Play size={15} fill="currentColor" />
          )}
        </button>
        <button
          type="button"
          className={recording ? `${css.iconButton} ${css.recording}` : css.iconButton}
          title={recordTitle}
          aria-label={recordTitle}
          aria-pressed={recording}
          onClick={record.run}
        >
          <Circle size={13} fill={recording ? "currentColor" : "none"} strokeWidth={2.4} />
        </button>
        <PlayheadField />
        <span className={css.slash}>/</span>
        <TimeField
          ms={duration * 1000}
          testId="timeline-duration"
          label={t("Duração (ms)")}
          onApply={(ms) => undoable(editorStore, "duração", (s) => s.setDuration(ms / 1000))}
        />
        <span className={css.unit}>ms</span>
        <button
          type="button"
          className={loop ? `${css.iconButton} ${css.lit}` : css.iconButton}
          title={t("Repetir")}
          aria-label={t("Repetir")}
          aria-pressed={loop}
          onClick={loopAction.run}
        >
          <Repeat size={14} />
        </button>
      </div>
      {ruler}
      <div className={css.zoom}>
        <ZoomField />
        <button
          type="button"
          className={css.iconButton}
          title={t("Ajustar zoom à duração")}
          aria-label={t("Ajustar zoom à duração")}
          onClick={onFit}
        >
          <UnfoldHorizontal size={15} />
        </button>
      </div>
    </div>
  );
}

/** The playhead field on its own, so playback redraws it and nothing else of the bar. */
function PlayheadField() {
  const t = useTranslate();
  useTimelineTiming();
  const ms = useEditorStore((s) => Math.round(s.playhead * 1000));
  return (
    <TimeField
      ms={ms}
      pad
      highlight
      testId="timeline-playhead"
      label={t("Posição do cursor de reprodução (ms)")}
      onApply={(value) => editorStore.getState().setPlayhead(value / 1000)}
    />
  );
}

const ZOOM_STEP = 0.05;

/** The zoom factor with two decimals; arrows step it; no undo step (it is a view setting). */
function ZoomField() {
  const t = useTranslate();
  const zoom = useEditorStore((s) => s.timelineZoom);
  const [draft, setDraftState] = useState<string | null>(null);
  const pending = useRef<string | null>(null);
  const setDraft = (text: string | null) => {
    pending.current = text;
    setDraftState(text);
  };
  const shown = draft ?? zoom.toFixed(2);
  const apply = () => {
    const text = pending.current;
    setDraft(null);
    const n = text ? Number(text.replace(",", ".")) : NaN;
    if (Number.isFinite(n)) editorStore.getState().setTimelineZoom(n);
  };
  const step = (by: number) =>
    editorStore.getState().setTimelineZoom(Math.round((zoom + by) / ZOOM_STEP) * ZOOM_STEP);
  return (
    <label className={css.zoomField}>
      <span>{t("Zoom")}</span>
      <input
        aria-label={t("Zoom")}
        data-testid="timeline-zoom"
        inputMode="decimal"
        spellCheck={false}
        value={shown}
        onChange={(e) => setDraft(e.target.value.replace(/[^\d.,]/g, ""))}
        onBlur={apply}
        onKeyDown={(e) => {
          if (e.key === "Enter") e.currentTarget.blur();
          else if (e.key === "Escape") {
            setDraft(null);
            e.currentTarget.blur();
          } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
            e.preventDefault();
            setDraft(null);
            step(e.key === "ArrowUp" ? ZOOM_STEP : -ZOOM_STEP);
          }
        }}
      />
      <span>×</span>
    </label>
  );
}
