import { Play } from "lucide-react";
import { useEditorStore } from "../../bindings/stores";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import {
  animPresets,
  presetPreviewUrl,
  presetStillFrame,
  PREVIEW_FRAMES,
} from "../../model/presets";
import { useTranslate } from "../language";
import css from "./PresetsTab.module.css";

/** The animation presets, each with its moving preview and a button that applies it. */
export function PresetsTab() {
  const t = useTranslate();
  const noDevice = useEditorStore((s) => s.project.devices.length === 0);
  return (
    <div className={css.list} data-testid="presets">
      {noDevice && (
        <p className={css.note}>{t("Adicione um aparelho para os presets terem o que animar.")}</p>
      )}
      {animPresets.map((preset) => {
        const name = t(preset.name);
        const title = t('Aplicar "{nome}"', { nome: name });
        return (
          <div key={preset.id} className={css.row}>
            <div
              className={css.preview}
              style={{
                backgroundImage: `url("${presetPreviewUrl(preset.id)}")`,
                backgroundPosition: `${(presetStillFrame(preset) / (PREVIEW_FRAMES - 1)) * 100}% 0`,
              }}
              aria-hidden
            />
            <span className={css.name}>{name}</span>
            <button
              type="button"
              className={css.apply}
              title={title}
              aria-label={title}
              onClick={() =>
                undoable(editorStore, "aplicar preset", (s) => s.applyAnimPreset(preset.id))
              }
            >
              <Play size={13} aria-hidden />
            </button>
          </div>
        );
      })}
    </div>
  );
}
