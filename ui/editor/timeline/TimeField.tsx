import { useRef, useState } from "react";
import css from "./timeline.module.css";

/**
 * A field of whole milliseconds. Typing keeps digits only; Enter or leaving the field applies a
 * non-empty edit, Escape drops it, and an emptied field shows its value again.
 */
export function TimeField(props: {
  ms: number;
  pad?: boolean;
  label: string;
  highlight?: boolean;
  testId: string;
  onApply(ms: number): void;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  // The latest draft for the blur that follows Enter or Escape in the same event.
  const pending = useRef<string | null>(null);
  const whole = Math.max(0, Math.round(props.ms));
  const shown = draft ?? (props.pad ? String(whole).padStart(4, "0") : String(whole));

  const edit = (text: string | null) => {
    pending.current = text;
    setDraft(text);
  };
  const apply = () => {
    const text = pending.current;
    edit(null);
    if (text) props.onApply(Number(text));
  };

  return (
    <input
      className={props.highlight ? `${css.timeField} ${css.timeFieldLit}` : css.timeField}
      data-testid={props.testId}
      aria-label={props.label}
      title={props.label}
      inputMode="numeric"
      spellCheck={false}
      value={shown}
      onChange={(e) => edit(e.target.value.replace(/\D/g, ""))}
      onBlur={apply}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          apply();
          e.currentTarget.blur();
        } else if (e.key === "Escape") {
          edit(null);
          e.currentTarget.blur();
        }
      }}
    />
  );
}
