import { useExportStore } from "../../bindings/stores";
import { useEffect, useState } from "react";
import { useTranslate } from "../language";
import {
  formatClock,
  formatSpan,
  pruneSamples,
  remainingMs,
  type ProgressSample,
} from "./exportFigures";
import css from "./ExportDialog.module.css";

/**
 * The run's bar, "Quadro {frame} de {total}", "Cancelar", and under them the time spent and the
 * time still to go. Mounted when a run starts, so its clock starts with the run.
 */
export function ProgressBlock() {
  const t = useTranslate();
  const progress = useExportStore((s) => s.progress);
  const cancel = useExportStore((s) => s.cancel);
  const [clock, setClock] = useState({ elapsed: 0, left: null as number | null });

  // Every progress event is kept with the moment it arrived; the clock ticks between them.
  useEffect(() => {
    const started = performance.now();
    let samples: ProgressSample[] = [];
    const tick = () => {
      const now = performance.now();
      const total = useExportStore.getState().progress?.total ?? 0;
      setClock({ elapsed: now - started, left: remainingMs(samples, total, now) });
    };
    const stop = useExportStore.subscribe((state, previous) => {
      if (!state.progress || state.progress === previous.progress) return;
      const at = performance.now();
      samples = pruneSamples([...samples, { at, frame: state.progress.frame }], at);
      tick();
    });
    const timer = setInterval(tick, 500);
    return () => {
      stop();
      clearInterval(timer);
    };
  }, []);

  if (!progress) return null;
  const { elapsed, left } = clock;
  return (
    <div className={css.progress} data-testid="export-progress">
      <div className={css.bar}>
        <div className={css.barFill} style={{ width: `${progress.ratio * 100}%` }} />
      </div>
      <div className={css.progressLine}>
        <span>
          {t("Quadro {frame} de {total}", { frame: progress.frame, total: progress.total })}
        </span>
        <button type="button" className={css.link} onClick={cancel}>
          {t("Cancelar")}
        </button>
      </div>
      <div className={css.timeLine} data-testid="export-time">
        <span>{t("{elapsed} decorridos", { elapsed: formatClock(elapsed) })}</span>
        {left !== null && progress.frame < progress.total && (
          <span>{t("faltam cerca de {time}", { time: formatSpan(left) })}</span>
        )}
      </div>
    </div>
  );
}
