import { ImageIcon, RotateCcw } from "lucide-react";
import { useRef, useState } from "react";
import type { Size2 } from "../../model/catalog";
import { editorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import type { ImageMedia, NoMedia } from "../../model/project";
import { inDesktopShell, pickImageFile } from "../../shell";
import { useTranslate } from "../language";
import { CropDialog } from "./CropDialog";
import { openPicture, PictureError, type OpenedPicture } from "./pictureFile";
import styles from "./ScreenTab.module.css";

export interface ImageSideTexts {
  /** The button that opens the picker. */
  change: string;
  resetTitle: string;
  /** Caption when no image is set. */
  emptyCaption: string;
  history: string;
}

export interface ImageSideProps {
  deviceId: string;
  /** Which of the device's screens this edits. */
  field: "media" | "coverMedia";
  image: ImageMedia | null;
  /** Shown when no image is set (the factory wallpaper), or an icon when absent. */
  fallback: string | undefined;
  output: Size2;
  dialogSubtitle: string;
  texts: ImageSideTexts;
}

/**
 * A screen's picture: its preview, "Trocar imagem…" (picker, then the crop dialog), the way
 * back to what the model shows by itself, and a caption saying which it is.
 */
export function ImageSide(props: ImageSideProps) {
  const { deviceId, field, image, fallback, output, dialogSubtitle, texts } = props;
  const t = useTranslate();
  const input = useRef<HTMLInputElement>(null);
  const [picture, setPicture] = useState<OpenedPicture | null>(null);
  const [error, setError] = useState<PictureError | null>(null);

  const setMedia = (media: ImageMedia | NoMedia) =>
    undoable(editorStore, texts.history, (s) => s.updateDevice(deviceId, { [field]: media }));

  const picked = async (file: File | undefined) => {
    if (!file) return;
    setError(null);
    try {
      setPicture(await openPicture(file));
    } catch (e) {
      setError(e instanceof PictureError ? e : new PictureError(String(e)));
    }
  };
  // In the desktop shell the shell's own dialog asks, with a translated title and only
  // pictures shown; a plain browser uses the file input.
  const choose = () => {
    if (!inDesktopShell()) return input.current?.click();
    pickImageFile(t(texts.change), t("Imagens")).then(
      (file) => picked(file ?? undefined),
      (e: unknown) => setError(new PictureError(e instanceof Error ? e.message : String(e))),
    );
  };
  const closeDialog = () => {
    picture?.release();
    setPicture(null);
  };

  const shown = image?.src ?? fallback;
  return (
    <div className={styles.imageSide}>
      <div className={styles.preview} data-testid={`${field}-preview`}>
        {shown ? (
          <img src={shown} alt="" className={styles.previewImage} draggable={false} />
        ) : (
          <ImageIcon size={28} strokeWidth={1.4} className={styles.previewIcon} aria-hidden />
        )}
      </div>
      <div className={styles.buttonRow}>
        <button type="button" className={styles.button} onClick={choose}>
          {t(texts.change)}
        </button>
        {image && (
          <button
            type="button"
            className={styles.iconButton}
            title={t(texts.resetTitle)}
            aria-label={t(texts.resetTitle)}
            onClick={() => setMedia({ type: "none" })}
          >
            <RotateCcw size={14} aria-hidden />
          </button>
        )}
        <input
          ref={input}
          type="file"
          accept="image/*"
          hidden
          data-testid={`${field}-file`}
          onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = "";
            void picked(file);
          }}
        />
      </div>
      {error ? (
        <p className={styles.error} role="alert">
          {t(error.text, error.params)}
        </p>
      ) : (
        <p className={styles.caption}>
          {image
            ? t("Imagem: {largura}×{altura}px", { largura: image.width, altura: image.height })
            : t(texts.emptyCaption)}
        </p>
      )}
      {picture && (
        <CropDialog
          picture={picture}
          output={output}
          subtitle={dialogSubtitle}
          onCancel={closeDialog}
          onApply={(media) => {
            setMedia(media);
            closeDialog();
          }}
        />
      )}
    </div>
  );
}
