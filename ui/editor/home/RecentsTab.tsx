import { Clapperboard, FileX, X } from "lucide-react";
import type { FileSummary } from "../../model/files/format";
import { useLanguageStore, useTranslate } from "../language";
import type { RecentEntry } from "./recentEntries";
import { relativeDate } from "./relativeDate";
import styles from "./RecentsTab.module.css";

function Thumbnail({ preview }: { preview: FileSummary | null | undefined }) {
  if (preview === undefined) return <div className={styles.thumb} />;
  return (
    <div className={styles.thumb}>
      {preview === null ? (
        <FileX className={styles.thumbIcon} strokeWidth={1.3} aria-hidden />
      ) : preview.thumbnail ? (
        <img className={styles.picture} src={preview.thumbnail} alt="" draggable={false} />
      ) : (
        <Clapperboard className={styles.thumbIcon} strokeWidth={1.3} aria-hidden />
      )}
    </div>
  );
}

function RecentCard(props: {
  entry: RecentEntry;
  preview: FileSummary | null | undefined;
  busy: boolean;
}) {
  const { entry, preview, busy } = props;
  const t = useTranslate();
  const idioma = useLanguageStore((s) => s.idioma);
  const missing = preview === null;
  const quando = relativeDate(preview?.savedAt ?? entry.at, idioma);
  const dateLine = missing
    ? t("Arquivo não encontrado")
    : entry.draft
      ? t("Rascunho · {quando}", { quando })
      : quando;
  return (
    <li className={styles.item} data-missing={missing || undefined}>
      <button
        type="button"
        className={styles.card}
        disabled={missing || busy}
        onClick={() => entry.open()}
      >
        <Thumbnail preview={preview} />
        <span className={styles.name} title={entry.path}>
          {entry.name}
        </span>
        <span className={styles.date}>{dateLine}</span>
      </button>
      <button
        type="button"
        className={styles.remove}
        title={entry.draft ? t("Descartar rascunho") : t("Remover da lista")}
        aria-label={entry.draft ? t("Descartar rascunho") : t("Remover da lista")}
        onClick={() => entry.forget()}
      >
        <X size={13} strokeWidth={2.4} aria-hidden />
      </button>
    </li>
  );
}

/** Drafts and recent files, newest first, three to a row. */
export function RecentsTab(props: {
  entries: readonly RecentEntry[];
  previews: ReadonlyMap<string, FileSummary | null>;
  busy: boolean;
}) {
  const t = useTranslate();
  if (props.entries.length === 0) {
    return (
      <p className={styles.empty}>
        {t("Nenhum projeto ainda. O que você criar aparece aqui na próxima vez que abrir o app.")}
      </p>
    );
  }
  return (
    <ul className={styles.grid}>
      {props.entries.map((entry) => (
        <RecentCard
          key={entry.key}
          entry={entry}
          preview={props.previews.get(entry.path)}
          busy={props.busy}
        />
      ))}
    </ul>
  );
}
