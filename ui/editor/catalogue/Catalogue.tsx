import { Search } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useEditorStore, useShallow } from "../../bindings/stores";
import { pickerModels, releaseYear, type DeviceModel } from "../../model/catalog";
import { editorStore } from "../../model/editorStore";
import { documentStore } from "../../model/files/document";
import { scenePresets, type ScenePreset } from "../../model/presets";
import { loadModel } from "../../render/models/modelFiles";
import { DeviceThumbnail, SceneFamilyThumbnail } from "../../render/turntable/Thumbnails";
import { useTranslate } from "../language";
import { matchesQuery } from "../controls";
import { catalogueStore, categoryLabels, closeDetails, useCatalogue } from "./catalogueStore";
import { endDeviceDrag, startDeviceDrag, useDeviceDrag } from "./deviceDrag";
import { HatchedOutline } from "./HatchedOutline";
import { ConfirmDialog } from "../modal";
import { applySceneFamily, applySceneFamilyInNewProject, sceneHoldsWork } from "./sceneFamily";
import css from "./Catalogue.module.css";

/** Opens the details panel once the model's file is in (a failed fetch is ignored). */
function openDetails(model: DeviceModel) {
  void loadModel(model)
    .catch(() => undefined)
    .then(() =>
      catalogueStore.setState({ details: { modelId: model.id, color: model.colors[0].hex } }),
    );
}

function ModelTile({ model, inScene }: { model: DeviceModel; inScene: number }) {
  const t = useTranslate();
  const frame = useRef(0);
  const picture = useRef<HTMLDivElement>(null);
  const open = useCatalogue((s) => s.details?.modelId === model.id);
  // Only the tile being dragged reads the drag: its frame while this very model is dragged from
  // a tile, else null. Other tiles stay put through the drag.
  const dragFrame = useDeviceDrag((s) =>
    s.item?.modelId === model.id && !s.item.color ? s.frame : null,
  );
  const year = releaseYear(model.id);
  return (
    <button
      type="button"
      className={css.tile}
      data-open={open || undefined}
      data-testid="model-tile"
      data-model={model.id}
      title={t("Ver {nome} — ou arraste para o canvas", { nome: model.name })}
      draggable
      onDragStart={(e) =>
        startDeviceDrag(e.nativeEvent, { modelId: model.id }, picture.current!, frame.current)
      }
      onDragEnd={endDeviceDrag}
      onClick={() => openDetails(model)}
    >
      {inScene > 0 && <span className={css.count}>{inScene}</span>}
      <div ref={picture} className={css.picture}>
        {dragFrame !== null ? (
          <HatchedOutline entry={model} frame={dragFrame} />
        ) : (
          <DeviceThumbnail entry={model} onFrame={(f) => (frame.current = f)} />
        )}
      </div>
      <span className={css.name}>{model.name}</span>
      <span className={css.year}>{year ?? "\u00a0"}</span>
    </button>
  );
}

function SceneTile({ family }: { family: ScenePreset }) {
  const t = useTranslate();
  const n = family.devices.length;
  const [asking, setAsking] = useState(false);
  const choose = () => {
    if (sceneHoldsWork(editorStore.getState(), documentStore.getState())) setAsking(true);
    else applySceneFamily(family.id);
  };
  return (
    <>
      {asking && (
        <ConfirmDialog
          title="Substituir a cena?"
          text="Montar esta cena tira do projeto os aparelhos que estão nele, com as animações deles."
          confirm="Substituir"
          alternative={{
            label: "Montar num projeto novo",
            run: () => {
              setAsking(false);
              void applySceneFamilyInNewProject(family.id);
            },
          }}
          onConfirm={() => {
            setAsking(false);
            applySceneFamily(family.id);
          }}
          onCancel={() => setAsking(false)}
          testId="scene-confirm"
        />
      )}
      <button
        type="button"
        className={css.sceneTile}
        data-testid="scene-tile"
        title={t("Montar a cena {nome} ({n} aparelhos)", { nome: family.name, n })}
        onClick={choose}
      >
        <div className={css.scenePicture}>
          <SceneFamilyThumbnail family={family} />
        </div>
        <span className={css.sceneText}>
          <span className={css.name}>{family.name}</span>
          <span className={css.year}>{t("{n} aparelhos", { n })}</span>
        </span>
      </button>
    </>
  );
}

/** The "Aparelhos" tab: models by category and scene families, to add or drag into the scene. */
export function Catalogue() {
  const t = useTranslate();
  const { query, category } = useCatalogue();
  const counts = useEditorStore(
    useShallow((s) => {
      const byModel: Record<string, number> = {};
      for (const d of s.project.devices) byModel[d.modelId] = (byModel[d.modelId] ?? 0) + 1;
      return byModel;
    }),
  );
  const total = useEditorStore((s) => s.project.devices.length);
  const models = useMemo(
    () =>
      category === "cenas"
        ? []
        : pickerModels.filter(
            (m) => (category === "all" || m.category === category) && matchesQuery(m, query),
          ),
    [category, query],
  );
  const families = useMemo(() => {
    const wanted = query.trim().toLowerCase();
    return category === "cenas"
      ? scenePresets.filter((f) => f.name.toLowerCase().includes(wanted))
      : [];
  }, [category, query]);
  // The details panel belongs to this tab: leaving it closes the panel.
  useEffect(() => closeDetails, []);

  const empty = category === "cenas" ? families.length === 0 : models.length === 0;
  return (
    <div className={css.catalogue} data-testid="catalogue">
      <div className={css.head}>
        <h2 className={css.title}>{t("Aparelhos")}</h2>
        <label className={css.search}>
          <Search size={13} aria-hidden />
          <input
            value={query}
            placeholder={t("Buscar")}
            aria-label={t("Buscar")}
            spellCheck={false}
            onChange={(e) => catalogueStore.setState({ query: e.target.value })}
          />
        </label>
        <div className={css.categories} role="tablist">
          {categoryLabels.map((c) => (
            <button
              key={c.value}
              type="button"
              role="tab"
              aria-selected={category === c.value}
              className={css.category}
              onClick={() => catalogueStore.setState({ category: c.value })}
            >
              {t(c.label)}
            </button>
          ))}
        </div>
      </div>
      <div className={css.body}>
        {empty ? (
          <p className={css.empty}>
            {category === "cenas"
              ? t("Nenhuma cena encontrada.")
              : t("Nenhum aparelho encontrado.")}
          </p>
        ) : category === "cenas" ? (
          <>
            <div className={css.scenes}>
              {families.map((f) => (
                <SceneTile key={f.id} family={f} />
              ))}
            </div>
            <p className={css.note}>
              {t("Montar uma cena substitui os aparelhos que estão no viewport.")}
            </p>
          </>
        ) : (
          <div className={css.grid}>
            {models.map((m) => (
              <ModelTile key={m.id} model={m} inScene={counts[m.id] ?? 0} />
            ))}
          </div>
        )}
      </div>
      <div className={css.footer}>{t("{n} na cena", { n: total })}</div>
    </div>
  );
}
