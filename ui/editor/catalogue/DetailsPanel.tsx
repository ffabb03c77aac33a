import { X } from "lucide-react";
import { useEffect, useRef } from "react";
import { brandLabels, brandOf, findDeviceModel, releaseYear } from "../../model/catalog";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import { formatNumber } from "../../model/i18n";
import { DeviceThumbnail } from "../../render/turntable/Thumbnails";
import { LEFT_PANEL_WIDTH, PANEL_MARGIN, frameLayout } from "../theme";
import { useEditorStore } from "../../bindings/stores";
import { useTranslate } from "../language";
import { catalogueStore, closeDetails, useCatalogue } from "./catalogueStore";
import { endDeviceDrag, startDeviceDrag } from "./deviceDrag";
import css from "./DetailsPanel.module.css";

const WIDTH = 248;

/** Closes the panel on Escape or a press outside both it and the catalogue. */
function useClosing(panel: React.RefObject<HTMLElement | null>) {
  useEffect(() => {
    const press = (e: PointerEvent) => {
      const target = e.target as Element | null;
      if (!target?.closest) return;
      if (panel.current?.contains(target) || target.closest("[data-testid=catalogue]")) return;
      closeDetails();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape") closeDetails();
    };
    window.addEventListener("pointerdown", press, true);
    window.addEventListener("keydown", key);
    return () => {
      window.removeEventListener("pointerdown", press, true);
      window.removeEventListener("keydown", key);
    };
  }, [panel]);
}

const cm = (n: number) => formatNumber(n, 1);

/** Details of the model chosen in the catalogue: its picture in a chosen colour, sizes, colours. */
export function DetailsPanel() {
  const t = useTranslate();
  const details = useCatalogue((s) => s.details);
  const mode = useEditorStore((s) => s.project.mode);
  const panel = useRef<HTMLElement>(null);
  const picture = useRef<HTMLDivElement>(null);
  const frame = useRef(0);
  useClosing(panel);
  const model = details ? findDeviceModel(details.modelId) : undefined;
  if (!details || !model) return null;
  const color = details.color;
  const brand = brandLabels.find((b) => b.value === brandOf(model.id))?.label ?? "";
  const year = releaseYear(model.id);
  const screen = `${model.screen.width} × ${model.screen.height}`;
  const body = `${cm(model.body.width)} × ${cm(model.body.height)} cm`;
  const setColor = (hex: string) =>
    catalogueStore.setState({ details: { modelId: model.id, color: hex } });
  const add = () => {
    undoable(editorStore, "adicionar device", (s) => s.addDevice(model.id, { color }));
    closeDetails();
  };
  return (
    <aside
      ref={panel}
      className={css.panel}
      style={{
        left: LEFT_PANEL_WIDTH + 2 * PANEL_MARGIN,
        top: PANEL_MARGIN,
        bottom: frameLayout(mode).left.bottom,
        width: WIDTH,
      }}
      data-testid="details-panel"
    >
      <header className={css.header}>
        <div className={css.heading}>
          <span className={css.title}>{t("Detalhes")}</span>
          <span className={css.sub}>{[t(brand), year].filter(Boolean).join(" · ")}</span>
        </div>
        <button
          type="button"
          className={css.close}
          title={t("Fechar")}
          aria-label={t("Fechar")}
          onClick={closeDetails}
        >
          <X size={14} />
        </button>
      </header>
      <div className={css.body}>
        <div
          ref={picture}
          className={css.picture}
          title={t("Arraste para o canvas")}
          draggable
          data-testid="details-picture"
          onDragStart={(e) =>
            startDeviceDrag(
              e.nativeEvent,
              { modelId: model.id, color },
              picture.current!,
              frame.current,
            )
          }
          onDragEnd={endDeviceDrag}
        >
          <DeviceThumbnail
            entry={model}
            color={color}
            lazy={false}
            onFrame={(f) => (frame.current = f)}
          />
        </div>
        <div className={css.name}>{model.name}</div>
        <div className={css.sizes}>
          {screen} · {body}
        </div>
        {model.colors.length > 1 && (
          <div className={css.colors}>
            {model.colors.map((c) => (
              <button
                key={c.hex}
                type="button"
                className={css.color}
                data-chosen={c.hex === color || undefined}
                onClick={() => setColor(c.hex)}
              >
                <span className={css.colorPicture}>
                  <DeviceThumbnail entry={model} color={c.hex} mark={false} />
                </span>
                <span className={css.colorName}>{t(c.name)}</span>
              </button>
            ))}
          </div>
        )}
      </div>
      <footer className={css.footer}>
        <button type="button" className={css.add} onClick={add}>
          {t("Adicionar à cena")}
        </button>
      </footer>
    </aside>
  );
}
