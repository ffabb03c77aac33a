import { useExportStore } from "../../bindings/stores";
import { useEffect } from "react";
import { currentLocale } from "../../model/i18n";

/**
 * While a run goes, the window's title leads with its percentage ("42% — Pravelin"), so it
 * can be followed from the task bar; the title comes back when the run ends.
 */
export function useProgressInTitle() {
  useEffect(() => {
    let original: string | null = null;
    const show = (running: boolean, ratio: number | undefined) => {
      if (!running) {
        if (original !== null) document.title = original;
        original = null;
        return;
      }
      if (original === null) original = document.title;
      if (ratio === undefined) return;
      const percent = new Intl.NumberFormat(currentLocale(), {
        style: "percent",
        maximumFractionDigits: 0,
      }).format(Math.floor(ratio * 100) / 100);
      document.title = `${percent} — ${original}`;
    };
    const stop = useExportStore.subscribe((s, before) => {
      if (s.running !== before.running || s.progress !== before.progress)
        show(s.running, s.progress?.ratio);
    });
    return () => {
      stop();
      show(false, undefined);
    };
  }, []);
}
