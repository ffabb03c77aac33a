import type { ReactNode } from "react";
import styles from "./NoticeCard.module.css";

export interface NoticeCardProps {
  title: ReactNode;
  /** The close button's name, shown as its tooltip too. */
  closeLabel: string;
  onClose(): void;
  role: "alert" | "status";
  testId: string;
  /** Where the card stands and how wide it is; the look is the card's own. */
  className?: string;
  children: ReactNode;
}

/** A floating notice: a raised card with a title, a close button and its lines. */
export function NoticeCard(props: NoticeCardProps) {
  const { title, closeLabel, onClose, role, testId, className, children } = props;
  return (
    <aside
      className={className ? `${styles.card} ${className}` : styles.card}
      role={role}
      data-testid={testId}
    >
      <div className={styles.head}>
        <strong>{title}</strong>
        <button
          type="button"
          className={styles.close}
          title={closeLabel}
          aria-label={closeLabel}
          onClick={onClose}
        >
          ×
        </button>
      </div>
      {children}
    </aside>
  );
}
