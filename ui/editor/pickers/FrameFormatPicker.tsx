import {
  autoUpdate,
  FloatingPortal,
  offset,
  shift,
  useDismiss,
  useFloating,
  useInteractions,
} from "@floating-ui/react";
import { ChevronDown, RectangleHorizontal } from "lucide-react";
import { useState } from "react";
import { useEditorStore } from "../../bindings/stores";
import { editorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import { frameFormatGroups, frameFormats } from "../../model/project";
import { useTranslate } from "../language";
import { formatLabel, formatShortLabel, formatThumb } from "./frameFormats";
import styles from "./pickers.module.css";

export const FRAME_FORMAT_HISTORY = "formato do quadro";
const STAGGER_MS = 28;

/** The pill above the frame that shows and changes the output's format. */
export function FrameFormatPicker() {
  const t = useTranslate();
  const aspect = useEditorStore((s) => s.project.aspectRatio);
  const [open, setOpen] = useState(false);
  const {
    refs: { setReference, setFloating },
    floatingStyles,
    context,
  } = useFloating({
    open,
    onOpenChange: setOpen,
    placement: "bottom-start",
    strategy: "fixed",
    middleware: [offset(6), shift({ padding: 12 })],
    whileElementsMounted: autoUpdate,
  });
  const { getReferenceProps, getFloatingProps } = useInteractions([useDismiss(context)]);
  const label = formatLabel(aspect);

  const choose = (key: string) => {
    setOpen(false);
    if (key !== aspect) {
      undoable(editorStore, FRAME_FORMAT_HISTORY, (s) => s.setAspectRatio(key));
    }
  };

  let position = 0;
  return (
    <>
      <button
        ref={setReference}
        type="button"
        className={styles.pill}
        // No tooltip while the menu is open: it would cover the menu's first row.
        title={open ? undefined : t("Formato do quadro")}
        aria-label={t("Formato do quadro")}
        aria-expanded={open}
        data-testid="frame-format-pill"
        {...getReferenceProps({ onClick: () => setOpen((o) => !o) })}
      >
        <RectangleHorizontal size={13} aria-hidden className={styles.pillIcon} />
        <span className={styles.pillText}>{label === null ? aspect : t(label)}</span>
        <ChevronDown size={13} aria-hidden className={styles.pillChevron} />
      </button>
      {open && (
        <FloatingPortal>
          <div
            ref={setFloating}
            style={floatingStyles}
            className={styles.formatMenu}
            role="listbox"
            aria-label={t("Formato do quadro")}
            data-testid="frame-format-menu"
            {...getFloatingProps()}
          >
            {frameFormatGroups.map((group) => (
              <div key={group} className={styles.formatGroup} role="group" aria-label={t(group)}>
                <div className={styles.groupTitle}>{t(group)}</div>
                <div className={styles.formatRow}>
                  {frameFormats
                    .filter((f) => f.group === group)
                    .map((f) => {
                      const thumb = formatThumb(f);
                      const delay = position++ * STAGGER_MS;
                      return (
                        <button
                          key={f.key}
                          type="button"
                          role="option"
                          aria-selected={f.key === aspect}
                          aria-label={`${t(formatShortLabel(f.label))} ${f.key}`}
                          className={styles.format}
                          data-active={f.key === aspect || undefined}
                          style={{ animationDelay: `${delay}ms` }}
                          onClick={() => choose(f.key)}
                        >
                          <span className={styles.formatWell}>
                            <span
                              className={styles.formatFrame}
                              style={{ width: thumb.width, height: thumb.height }}
                            >
                              {f.key}
                            </span>
                          </span>
                          <span className={styles.formatLabel}>{t(formatShortLabel(f.label))}</span>
                        </button>
                      );
                    })}
                </div>
              </div>
            ))}
          </div>
        </FloatingPortal>
      )}
    </>
  );
}
