import { useState, type ReactNode } from "react";
import * as RadixSelect from "@radix-ui/react-select";
import { Check, ChevronDown } from "lucide-react";
import { editorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import styles from "./Select.module.css";

export interface SelectOption<T extends string> {
  value: T;
  /** Shown as given (translate it where it is written). */
  label: string;
  icon?: ReactNode;
}

export interface SelectProps<T extends string> {
  value: T;
  options: readonly SelectOption<T>[];
  onChange(value: T): void;
  /**
   * Name of the undo step a choice records, or a function of the chosen value for steps named
   * after it; `null` records none.
   */
  historyLabel: string | ((value: T) => string) | null;
  /** Text at the left of the row; the chosen value then sits at the right. */
  label?: string;
  /** Accessible name when there is no label. */
  title?: string;
  disabled?: boolean;
}

/**
 * A 30 px drop-down row. Choosing the value already chosen changes nothing. Its tooltip is
 * dropped while the list is open: it would otherwise sit over the list's first item.
 */
export function Select<T extends string>({
  value,
  options,
  onChange,
  historyLabel,
  label,
  title,
  disabled,
}: SelectProps<T>) {
  const [open, setOpen] = useState(false);
  const choose = (next: string) => {
    const chosen = next as T;
    if (chosen === value) return;
    const name = typeof historyLabel === "function" ? historyLabel(chosen) : historyLabel;
    if (name) undoable(editorStore, name, () => onChange(chosen));
    else onChange(chosen);
  };
  return (
    <RadixSelect.Root
      value={value}
      onValueChange={choose}
      disabled={disabled}
      open={open}
      onOpenChange={setOpen}
    >
      <RadixSelect.Trigger
        className={label !== undefined ? `${styles.trigger} ${styles.labelled}` : styles.trigger}
        aria-label={label ?? title}
        title={open ? undefined : title}
      >
        {label !== undefined && <span className={styles.label}>{label}</span>}
        <span className={styles.value}>
          <RadixSelect.Value />
        </span>
        <RadixSelect.Icon className={styles.chevron}>
          <ChevronDown size={14} aria-hidden />
        </RadixSelect.Icon>
      </RadixSelect.Trigger>
      <RadixSelect.Portal>
        <RadixSelect.Content className={styles.menu} position="popper" sideOffset={4}>
          <RadixSelect.Viewport className={styles.viewport}>
            {options.map((option) => (
              <RadixSelect.Item key={option.value} value={option.value} className={styles.item}>
                {option.icon && <span className={styles.icon}>{option.icon}</span>}
                <RadixSelect.ItemText>{option.label}</RadixSelect.ItemText>
                <RadixSelect.ItemIndicator className={styles.check}>
                  <Check size={13} aria-hidden />
                </RadixSelect.ItemIndicator>
              </RadixSelect.Item>
            ))}
          </RadixSelect.Viewport>
        </RadixSelect.Content>
      </RadixSelect.Portal>
    </RadixSelect.Root>
  );
}
