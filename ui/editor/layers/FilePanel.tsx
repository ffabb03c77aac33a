import { Plus, Video } from "lucide-react";
import { useDocumentStore, useEditorStore } from "../../bindings/stores";
import { useAction } from "../actions";
import { useTranslate } from "../language";
import { LayerList } from "./LayerList";
import css from "./FilePanel.module.css";

function ProjectHeader() {
  const t = useTranslate();
  const name = useEditorStore((s) => s.project.name);
  const setName = useEditorStore((s) => s.setName);
  const width = useEditorStore((s) => s.project.outputWidth);
  const height = useEditorStore((s) => s.project.outputHeight);
  const fps = useEditorStore((s) => s.project.fps);
  const dirty = useDocumentStore((s) => s.dirty);
  const busy = useDocumentStore((s) => s.busy);
  const error = useDocumentStore((s) => s.error);
  const savedPath = useDocumentStore((s) => s.savedPath);
  const save = useDocumentStore((s) => s.save);
  return (
    <div className={css.project}>
      <div className={css.nameRow}>
        <input
          className={css.name}
          value={name}
          aria-label={t("Nome do projeto")}
          spellCheck={false}
          // Renaming is not an undo step: every keystroke goes straight in.
          onChange={(e) => setName(e.target.value)}
        />
        {dirty && (
          <span
            className={css.dirty}
            title={t("Alterações não salvas")}
            data-testid="unsaved-dot"
          />
        )}
      </div>
      <div className={css.info}>
        {width} × {height} · {fps} fps
      </div>
      <button
        type="button"
        className={css.save}
        title={t("Salvar (⌘S)")}
        disabled={busy}
        onClick={() => void save()}
      >
        {t("Salvar")}
      </button>
      {error ? (
        <p className={css.error}>{error}</p>
      ) : (
        savedPath && (
          <p className={css.saved} title={savedPath}>
            {t("Salvo em {caminho}", { caminho: savedPath })}
          </p>
        )
      )}
    </div>
  );
}

function CameraRow() {
  const t = useTranslate();
  const selected = useEditorStore((s) => s.selectedId === null);
  const select = useEditorStore((s) => s.select);
  return (
    <button
      type="button"
      className={css.cameraRow}
      data-selected={selected || undefined}
      onClick={() => select(null)}
    >
      <Video size={14} aria-hidden />
      <span>{t("Câmera")}</span>
    </button>
  );
}

/** The "Arquivo" tab: the project's name, size and save state, then its layers. */
export function FilePanel() {
  const t = useTranslate();
  const add = useAction("addDevice");
  return (
    <div className={css.panel} data-testid="file-panel">
      <ProjectHeader />
      <div className={css.layersHeader}>
        <span>{t("Camadas")}</span>
        <button
          type="button"
          className={css.iconButton}
          title={t("Adicionar aparelho")}
          aria-label={t("Adicionar aparelho")}
          onClick={add.run}
        >
          <Plus size={14} />
        </button>
      </div>
      <div className={css.layers}>
        <CameraRow />
        <LayerList />
      </div>
    </div>
  );
}
