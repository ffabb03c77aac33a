import { editorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import { useTranslate } from "../language";
import styles from "./OnOffSwitch.module.css";

export interface OnOffSwitchProps {
  value: boolean;
  onChange(on: boolean): void;
  /** Name of the undo step each change records; `null` records none. */
  historyLabel: string | null;
  /** Accessible name of the pair (the row's label, translated). */
  label?: string;
  disabled?: boolean;
}

/** Two segments, "Desligado" and "Ligado"; choosing the other one changes the value. */
export function OnOffSwitch({ value, onChange, historyLabel, label, disabled }: OnOffSwitchProps) {
  const t = useTranslate();
  const choose = (on: boolean) => {
    if (on === value) return;
    if (historyLabel) undoable(editorStore, historyLabel, () => onChange(on));
    else onChange(on);
  };
  return (
    <div className={styles.switch} role="radiogroup" aria-label={label}>
      {[false, true].map((on) => (
        <button
          key={String(on)}
          type="button"
          role="radio"
          aria-checked={on === value}
          className={on === value ? `${styles.segment} ${styles.chosen}` : styles.segment}
          disabled={disabled}
          onClick={() => choose(on)}
        >
          {t(on ? "Ligado" : "Desligado")}
        </button>
      ))}
    </div>
  );
}
