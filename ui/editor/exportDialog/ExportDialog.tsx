import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { useEditorStore, useExportStore } from "../../bindings/stores";
import { interfaceStore } from "../../model/interfaceStore";
import { useTranslate } from "../language";
import { ResultView } from "./ResultView";
import { SettingsView } from "./SettingsView";
import { useProgressInTitle } from "./useProgressInTitle";
import css from "./ExportDialog.module.css";

/** Elements whose own Enter must stay theirs: buttons, links, the selects' triggers. */
function handlesEnterItself(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("button, a, [role='combobox']") !== null;
}

/**
 * The export dialog: a modal panel over the editor with the choices, the run's progress and
 * its result. It stays mounted as long as the editor shows, so the "Mais" disclosure keeps
 * the way the user left it until the editor is left.
 */
export function ExportDialog() {
  const open = useExportStore((s) => s.open);
  const running = useExportStore((s) => s.running);
  const showingResult = useExportStore((s) => s.done !== null && !s.running);
  const [moreOpen, setMoreOpen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    interfaceStore.getState().setExportDialogMounted(true);
    return () => interfaceStore.getState().setExportDialogMounted(false);
  }, []);
  useProgressInTitle();

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" || event.defaultPrevented) return;
    // Keys from the selects' menus reach here through the React tree, not through the panel.
    if (!panel.current?.contains(event.target as Node)) return;
    if (running || showingResult) {
      event.preventDefault();
      return;
    }
    if (handlesEnterItself(event.target)) return;
    event.preventDefault();
    const exporter = useExportStore.getState();
    void (exporter.target === "image" ? exporter.runImage() : exporter.runVideo());
  };

  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        if (!next) useExportStore.getState().setOpen(false);
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className={css.backdrop} />
        <Dialog.Content
          ref={panel}
          className={css.panel}
          data-testid="export-dialog"
          aria-describedby={undefined}
          onKeyDown={onKeyDown}
          onEscapeKeyDown={(event) => {
            if (useExportStore.getState().running) event.preventDefault();
          }}
          // Only the close buttons and Escape close it: a stray click must not lose the choices.
          onInteractOutside={(event) => event.preventDefault()}
          onOpenAutoFocus={(event) => {
            // The panel itself takes the focus, so Enter means "export", not "close".
            event.preventDefault();
            panel.current?.focus();
          }}
          tabIndex={-1}
        >
          <Header />
          {showingResult ? (
            <ResultView />
          ) : (
            <SettingsView moreOpen={moreOpen} onMoreOpenChange={setMoreOpen} />
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** Tabs for a movie project, the title "Imagem" for an image project; the close button. */
function Header() {
  const t = useTranslate();
  const mode = useEditorStore((s) => s.project.mode);
  const target = useExportStore((s) => s.target);
  const running = useExportStore((s) => s.running);
  const openFor = useExportStore((s) => s.openFor);
  const tabs = [
    { target: "video", label: t("Vídeo") },
    { target: "image", label: t("Quadro PNG") },
  ] as const;
  return (
    <header className={css.header}>
      {mode === "image" ? (
        <Dialog.Title className={css.title}>{t("Imagem")}</Dialog.Title>
      ) : (
        <>
          <Dialog.Title className={css.hiddenTitle}>{t("Exportar")}</Dialog.Title>
          <div className={css.tabs} role="tablist">
            {tabs.map((tab) => (
              <button
                key={tab.target}
                type="button"
                role="tab"
                aria-selected={target === tab.target}
                className={target === tab.target ? `${css.tab} ${css.activeTab}` : css.tab}
                disabled={running}
                onClick={() => openFor(tab.target)}
              >
                {tab.label}
              </button>
            ))}
          </div>
        </>
      )}
      <Dialog.Close asChild>
        <button
          type="button"
          className={css.close}
          disabled={running}
          aria-label={t("Fechar")}
          title={t("Fechar")}
        >
          <X size={15} aria-hidden />
        </button>
      </Dialog.Close>
    </header>
  );
}
