import { useState, useSyncExternalStore } from "react";
import { bindStore, useEditorStore } from "../../bindings/stores";
import {
  pictureProblem,
  pictureProblemsVersion,
  subscribePictureProblems,
} from "../../render/pictures";
import { useTranslate } from "../language";
import { pictureLines } from "./pictureLines";
import { dismissRecovery, lineText, recoveryLines, recoveryStore } from "./recovery";
import styles from "./RecoveryNotice.module.css";

/**
 * Top centre: what happened when the page process died (once after the reload), and the
 * project's pictures that could not be opened (their screens show the model's own).
 */
export function RecoveryNotice() {
  return (
    <div className={styles.stack}>
      <PageLossNotice />
      <PictureNotice />
    </div>
  );
}

const useRecoveryStore = bindStore(recoveryStore);

function PageLossNotice() {
  const t = useTranslate();
  const state = useRecoveryStore();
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

function PictureNotice() {
  const t = useTranslate();
  useSyncExternalStore(subscribePictureProblems, pictureProblemsVersion);
  const project = useEditorStore((s) => s.project);
  const lines = pictureLines(project, pictureProblem);
  const key = lines.map((l) => `${l.where}|${l.name}|${l.reason.text}`).join("\n");
  const [dismissed, setDismissed] = useState<string | null>(null);
  if (lines.length === 0 || dismissed === key) return null;
  return (
    <aside className={styles.notice} role="alert" data-testid="picture-notice">
      <div className={styles.head}>
        <strong>{t("Imagens que não puderam ser abertas")}</strong>
        <button
          type="button"
          className={styles.close}
          title={t("Fechar")}
          aria-label={t("Fechar")}
          onClick={() => setDismissed(key)}
        >
          ×
        </button>
      </div>
      {lines.map((line) => (
        <p key={`${line.where}|${line.name}`} className={styles.line}>
          {t(line.where, { aparelho: line.name })}: {t(line.reason.text, line.reason.params)}
        </p>
      ))}
      <p className={styles.hint}>{t("Essas telas mostram a tela padrão do aparelho.")}</p>
    </aside>
  );
}
