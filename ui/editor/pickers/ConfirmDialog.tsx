import { useTranslate } from "../language";
import { Modal } from "../modal";
import styles from "./pickers.module.css";

/** A question with a way out and a way on; Escape is the way out. */
export function ConfirmDialog(props: {
  title: string;
  text: string;
  confirm: string;
  onConfirm(): void;
  onCancel(): void;
}) {
  const t = useTranslate();
  return (
    <Modal
      onClose={props.onCancel}
      label={t(props.title)}
      className={styles.confirm}
      testId="confirm-dialog"
    >
      <h2 className={styles.confirmTitle}>{t(props.title)}</h2>
      <p className={styles.confirmText}>{t(props.text)}</p>
      <div className={styles.confirmButtons}>
        <button type="button" className={styles.button} onClick={props.onCancel} autoFocus>
          {t("Cancelar")}
        </button>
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
