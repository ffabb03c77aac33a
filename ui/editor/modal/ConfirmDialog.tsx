import { useTranslate } from "../language";
import { Modal } from "./Modal";
import styles from "./ConfirmDialog.module.css";

/**
 * A question with a way out and a way on; Escape is the way out. An optional alternative is a
 * second way on, shown between the two (for example "into a new project" beside "replace").
 */
export function ConfirmDialog(props: {
  title: string;
  text: string;
  confirm: string;
  onConfirm(): void;
  onCancel(): void;
  alternative?: { label: string; run(): void };
  testId?: string;
}) {
  const t = useTranslate();
  return (
    <Modal
      onClose={props.onCancel}
      label={t(props.title)}
      className={styles.confirm}
      testId={props.testId ?? "confirm-dialog"}
    >
      <h2 className={styles.confirmTitle}>{t(props.title)}</h2>
      <p className={styles.confirmText}>{t(props.text)}</p>
      <div className={styles.confirmButtons}>
        <button type="button" className={styles.button} onClick={props.onCancel} autoFocus>
          {t("Cancelar")}
        </button>
        {props.alternative && (
          <button type="button" className={styles.button} onClick={props.alternative.run}>
            {t(props.alternative.label)}
          </button>
        )}
        <button
          type="button"
          className={`${styles.button} ${styles.primary}`}
          onClick={props.onConfirm}
        >
          {t(props.confirm)}
        </button>
      </div>
    </Modal>
  );
}
