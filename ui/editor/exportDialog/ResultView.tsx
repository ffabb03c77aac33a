import { useExportStore } from "../../bindings/stores";
import { useEffect, useState } from "react";
import { Check } from "lucide-react";
import { inDesktopShell, previewSrc, revealItemInDir } from "../../shell";
import { useTranslate } from "../language";
import { fileNameOf, previewKind } from "./previewKind";
import css from "./ExportDialog.module.css";

/**
 * The written file read through the "preview" address into a blob address: the webview's media
 * player does not load custom-scheme addresses itself, and pictures go the same way.
 */
function useFileBlob(path: string | null, onFail: () => void): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!path) return;
    let live = true;
    let made: string | null = null;
    fetch(previewSrc(path))
      .then((response) => {
        if (!response.ok) throw new Error(`${response.status}`);
        return response.blob();
      })
      .then((blob) => {
        if (!live) return;
        made = URL.createObjectURL(blob);
        setUrl(made);
      })
      .catch(() => {
        if (live) onFail();
      });
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
    // onFail only marks a flag; a new one each render must not refetch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path]);
  return url;
}

/** After a successful run: the file on a checkerboard, its name and path, and what next. */
export function ResultView() {
  const t = useTranslate();
  const target = useExportStore((s) => s.target);
  const done = useExportStore((s) => s.done);
  const path = useExportStore((s) => s.donePath);
  const still = useExportStore((s) => s.donePreview);
  const kind = previewKind(target, path);
  const [failed, setFailed] = useState(kind === "none");
  const fail = () => setFailed(true);
  const file = useFileBlob(kind === "none" ? null : path, fail);
  const showStill = failed && !!still;

  return (
    <div className={css.body} data-testid="export-result">
      {(!failed || still) && (
        <div className={css.previewFrame}>
          {kind === "picture" || showStill ? (
            (showStill ? still : file) && (
              <img
                className={css.previewMedia}
                src={(showStill ? still : file)!}
                alt=""
                onError={showStill ? undefined : fail}
              />
            )
          ) : (
            <MoviePreview src={file} still={still} onFail={fail} />
          )}
        </div>
      )}
      {failed && !still && (
        <p className={css.savedNote} data-testid="export-no-preview">
          <Check size={15} aria-hidden className={css.tick} />
          <span>
            {t("Arquivo salvo. Este formato não tem preview aqui — abra no Finder para conferir.")}
          </span>
        </p>
      )}
      {showStill && target === "video" && (
        <p className={css.caption}>
          {t("Quadro do meio da animação — este formato não toca aqui dentro.")}
        </p>
      )}

      <div className={css.fileInfo}>
        <div className={css.fileName}>{path ? fileNameOf(path) : done && t(done)}</div>
        {path && <div className={css.filePath}>{path}</div>}
      </div>

      <div className={css.resultButtons}>
        {inDesktopShell() && path && (
          <button
            type="button"
            className={css.secondary}
            onClick={() => void revealItemInDir(path).catch((e) => console.error(e))}
          >
            {t("Mostrar no Finder")}
          </button>
        )}
        <button
          type="button"
          className={css.primary}
          onClick={() => useExportStore.getState().setOpen(false)}
        >
          {t("Fechar")}
        </button>
      </div>
      <button
        type="button"
        className={`${css.link} ${css.another}`}
        onClick={() => useExportStore.getState().openFor(target)}
      >
        {t("Exportar outro")}
      </button>
    </div>
  );
}

/**
 * The movie, playing at once, looping and muted; the middle-frame still covers it until it
 * can play through or has played past half a second, so it never flashes black.
 */
function MoviePreview({
  src,
  still,
  onFail,
}: {
  src: string | null;
  still: string | null;
  onFail: () => void;
}) {
  const [playing, setPlaying] = useState(false);
  return (
    <>
      {src && (
        <video
          className={css.previewMedia}
          src={src}
          autoPlay
          loop
          muted
          playsInline
          preload="auto"
          data-testid="export-preview-video"
          onCanPlayThrough={() => setPlaying(true)}
          onTimeUpdate={(e) => {
            if (e.currentTarget.currentTime > 0.5) setPlaying(true);
          }}
          onError={onFail}
        />
      )}
      {still && !playing && <img className={css.previewCover} src={still} alt="" />}
    </>
  );
}
