import { useState, type ReactNode } from "react";
import { ColorPicker, type ColorPreset } from "./ColorPicker";
import styles from "./ColorSwatch.module.css";

export interface ColorOpenerProps {
  /** "#RRGGBB". */
  color: string;
  /** Receives every change of the picker at once, as upper-case "#RRGGBB". */
  onChange(hex: string): void;
  /** Name of the undo step each change records; `null` records none. */
  historyLabel: string | null;
  presets?: readonly ColorPreset[];
  disabled?: boolean;
}

/** A button that opens the colour picker beside itself and closes it on a second press. */
function PickerOpener({
  className,
  title,
  children,
  disabled,
  ...picker
}: ColorOpenerProps & { className: string; title?: string; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  return (
    <>
      <button
        ref={setAnchor}
        type="button"
        className={className}
        title={title}
        aria-label={title}
        aria-haspopup="dialog"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => setOpen((o) => !o)}
      >
        {children}
      </button>
      {open && <ColorPicker {...picker} anchor={anchor} onClose={() => setOpen(false)} />}
    </>
  );
}

/** An 18 px swatch of the colour that opens the picker. */
export function ColorSwatch({ title, ...props }: ColorOpenerProps & { title?: string }) {
  return (
    <PickerOpener {...props} className={styles.swatchButton} title={title}>
      <span className={styles.swatch} style={{ backgroundColor: props.color }} />
    </PickerOpener>
  );
}

/** A 30 px row, the label at the left and the colour's swatch at the right; it opens the picker. */
export function ColorRow({ label, ...props }: ColorOpenerProps & { label: string }) {
  return (
    <PickerOpener {...props} className={styles.row}>
      <span className={styles.label}>{label}</span>
      <span className={styles.swatch} style={{ backgroundColor: props.color }} />
    </PickerOpener>
  );
}
