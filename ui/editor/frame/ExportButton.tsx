import { useExportStore } from "../../bindings/stores";
import { useAction } from "../actions";
import { useTranslate } from "../language";
import css from "./frame.module.css";

/** "Exportar" above the frame's right end; "Exportando…" and disabled while a run is going. */
export function ExportButton() {
  const t = useTranslate();
  const running = useExportStore((s) => s.running);
  const { enabled, run } = useAction("export");
  return (
    <button
      type="button"
      className={css.exportButton}
      disabled={!enabled}
      onClick={run}
      data-testid="export-button"
    >
      {running ? t("Exportando…") : t("Exportar")}
    </button>
  );
}
