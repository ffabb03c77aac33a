import { useState, useSyncExternalStore } from "react";
import { bindStore, useEditorStore } from "../../bindings/stores";
import {
  pictureProblem,
  pictureProblemsVersion,
  subscribePictureProblems,
} from "../../render/pictures";
import { NoticeCard } from "../controls";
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
    <NoticeCard
      className={styles.notice}
      role="alert"
      testId="recovery-notice"
      title={t("O editor parou e foi recarregado")}
      closeLabel={t("Fechar")}
      onClose={dismissRecovery}
    >
      {lines.map((line) => (
        <p key={line.text} className={styles.line}>
          {lineText(line, t)}
        </p>
      ))}
    </NoticeCard>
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
    <NoticeCard
      className={styles.notice}
      role="alert"
      testId="picture-notice"
      title={t("Imagens que não puderam ser abertas")}
      closeLabel={t("Fechar")}
      onClose={() => setDismissed(key)}
    >
      {lines.map((line) => (
        <p key={`${line.where}|${line.name}`} className={styles.line}>
          {t(line.where, { aparelho: line.name })}: {t(line.reason.text, line.reason.params)}
        </p>
      ))}
      <p className={styles.hint}>{t("Essas telas mostram a tela padrão do aparelho.")}</p>
    </NoticeCard>
  );
}
