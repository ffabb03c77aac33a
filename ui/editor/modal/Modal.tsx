import { useEffect, useRef, type CSSProperties, type ReactNode } from "react";
import { createPortal } from "react-dom";
import styles from "./Modal.module.css";

/** Open modals, newest last: only the top one answers Escape and outside presses. */
const stack: object[] = [];

export interface ModalProps {
  /** Escape, and a press outside the card when `closeOnOutside`, ask to close. */
  onClose(): void;
  closeOnOutside?: boolean;
  /** Accessible name of the dialog. */
  label: string;
  className?: string;
  style?: CSSProperties;
  testId?: string;
  children: ReactNode;
}

/**
 * A card over a dimmed editor. While it is open, keys stay inside it: the editor's shortcuts
 * never see them, and a key pressed with the focus elsewhere brings the focus back to it.
 */
export function Modal({
  onClose,
  closeOnOutside = false,
  label,
  className,
  style,
  testId,
  children,
}: ModalProps) {
  const card = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  useEffect(() => {
    close.current = onClose;
  });

  useEffect(() => {
    const me = {};
    stack.push(me);
    const el = card.current!;
    const previous = document.activeElement as HTMLElement | null;
    // A control marked autoFocus already has the focus; otherwise the card takes it.
    if (!el.contains(document.activeElement)) el.focus();
    const onTop = () => stack[stack.length - 1] === me;
    // Listening on the document in the bubbling phase: the card's own controls (and menus it
    // opens) see the key first, the window's shortcut handler never does.
    const keys = (event: KeyboardEvent) => {
      if (!onTop()) return;
      event.stopPropagation();
      const target = event.target as Node | null;
      const loose = !target || target === document.body || target === document.documentElement;
      if (event.key === "Escape" && !event.defaultPrevented && (loose || el.contains(target))) {
        event.preventDefault();
        close.current();
      } else if (loose) {
        el.focus();
      }
    };
    document.addEventListener("keydown", keys);
    return () => {
      document.removeEventListener("keydown", keys);
      stack.splice(stack.indexOf(me), 1);
      if (previous?.isConnected) previous.focus();
    };
  }, []);

  const pressBackdrop = (event: React.PointerEvent) => {
    if (event.target === event.currentTarget && closeOnOutside) close.current();
  };

  return createPortal(
    <div className={styles.backdrop} onPointerDown={pressBackdrop}>
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        className={className ? `${styles.card} ${className}` : styles.card}
        style={style}
        data-testid={testId}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
