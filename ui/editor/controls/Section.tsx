import { useState, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import { useTranslate } from "../language";
import styles from "./Section.module.css";

export interface SectionProps {
  /** Shown as given (translate it where it is written). */
  title: string;
  icon?: ReactNode;
  /** Buttons at the right of the header ("Zerar"); pressing them does not fold the section. */
  actions?: ReactNode;
  /** Sections start open; the fold lasts as long as the section is shown. */
  defaultOpen?: boolean;
  children?: ReactNode;
}

/** A foldable block of a panel: the title or the chevron folds and unfolds it. */
export function Section({ title, icon, actions, defaultOpen = true, children }: SectionProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(defaultOpen);
  const toggle = () => setOpen((o) => !o);
  const chevronLabel = t(open ? "Recolher" : "Expandir");
  return (
    <section className={styles.section}>
      <header className={styles.header}>
        {icon && (
          <span className={styles.icon} aria-hidden>
            {icon}
          </span>
        )}
        <button type="button" className={styles.title} aria-expanded={open} onClick={toggle}>
          {title}
        </button>
        {actions && <div className={styles.actions}>{actions}</div>}
        <button
          type="button"
          className={open ? styles.chevron : `${styles.chevron} ${styles.folded}`}
          title={chevronLabel}
          aria-label={chevronLabel}
          aria-expanded={open}
          onClick={toggle}
        >
          <ChevronDown size={14} aria-hidden />
        </button>
      </header>
      {open && <div className={styles.body}>{children}</div>}
    </section>
  );
}
