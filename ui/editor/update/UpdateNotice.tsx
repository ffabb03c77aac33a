import { useExportStore } from "../../bindings/stores";
import { useState } from "react";
import { flushGravacao } from "../../model/files/document";
import { installUpdate, restart } from "../../shell";
import { NoticeCard } from "../controls";
import { useTranslate } from "../language";
import { notesPreview, useUpdateOffer } from "./updateWatch";
import styles from "./UpdateNotice.module.css";

export const EXPORT_RUNNING = "Uma exportação está em andamento. Ela termina primeiro.";

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The offer of a newer version, bottom right. Dismissing lasts while the current view (home or
 * editor) stays: each view mounts its own notice.
 */
export function UpdateNotice() {
  const t = useTranslate();
  const offer = useUpdateOffer((s) => s.offer);
  const [dismissed, setDismissed] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  if (!offer || dismissed) return null;

  const install = async () => {
    if (useExportStore.getState().running) {
      setFailure(t(EXPORT_RUNNING));
      return;
    }
    setFailure(null);
    setInstalling(true);
    try {
      await installUpdate();
      // Restarting ends the page: pending edits are written first, as when closing.
      await flushGravacao();
      await restart();
    } catch (error) {
      setFailure(messageOf(error));
      setInstalling(false);
    }
  };

  return (
    <NoticeCard
      className={styles.notice}
      role="status"
      testId="update-notice"
      title={t("Versão {versao} disponível", { versao: offer.version })}
      closeLabel={t("Agora não")}
      onClose={() => setDismissed(true)}
    >
      {offer.notes.trim() && <p className={styles.notes}>{notesPreview(offer.notes)}</p>}
      {failure && <p className={styles.failure}>{failure}</p>}
      <button
        type="button"
        className={styles.install}
        disabled={installing}
        onClick={() => void install()}
      >
        {installing && <span className={styles.spinner} aria-hidden />}
        {installing ? t("Instalando…") : t("Instalar e reiniciar")}
      </button>
    </NoticeCard>
  );
}
