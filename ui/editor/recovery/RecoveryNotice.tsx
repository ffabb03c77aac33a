import { useStore } from "zustand";
import { useTranslate } from "../language";
import { dismissRecovery, lineText, recoveryLines, recoveryStore } from "./recovery";
import styles from "./RecoveryNotice.module.css";

/** What happened when the page process died, shown once after the reload until dismissed. */
export function RecoveryNotice() {
  const t = useTranslate();
  const state = useStore(recoveryStore);
  const lines = recoveryLines(state);
  if (lines.length === 0) return null;
  return (
    <aside className={styles.notice} role="alert" data-testid="recovery-notice">
      <div className={styles.head}>
        <strong>{t("O editor parou e foi recarregado")}</strong>
        <button
          type="button"
          className={styles.close}
          title={t("Fechar")}
          aria-label={t("Fechar")}
          onClick={dismissRecovery}
        >
          ×
        </button>
      </div>
      {lines.map((line) => (
        <p key={line.text} className={styles.line}>
          {lineText(line, t)}
        </p>
      ))}
    </aside>
  );
}
