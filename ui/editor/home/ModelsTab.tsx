import { useState } from "react";
import { pickerModels, type DeviceModel } from "../../model/catalog";
import { preloadThen } from "../../render/models/modelFiles";
import { useDocumentStore } from "../../bindings/stores";
import { FilterBar, type useDeviceFilter, ModelGrid } from "../controls";
import { useTranslate } from "../language";
import styles from "./ModelsTab.module.css";

type FilterApi = ReturnType<typeof useDeviceFilter>;

export const homeModels = pickerModels;

/** Every model the pickers offer; picking one starts a new project with it. */
export function ModelsTab({ search, busy }: { search: FilterApi; busy: boolean }) {
  const t = useTranslate();
  const newProject = useDocumentStore((s) => s.newProject);
  const [starting, setStarting] = useState<string | null>(null);

  const start = (model: DeviceModel) => {
    setStarting(model.id);
    // The new project shows the model at once when its file is already loaded.
    void preloadThen(model, () => newProject(model.id)).finally(() => setStarting(null));
  };

  return (
    <div className={styles.tab}>
      <div className={styles.controls}>
        <FilterBar
          filter={search.filter}
          counts={search.counts}
          onBrand={search.chooseBrand}
          onType={search.chooseType}
        />
      </div>
      {search.visible.length === 0 ? (
        <p className={styles.empty}>{t("Nenhum aparelho com esse nome.")}</p>
      ) : (
        <ModelGrid
          className={styles.grid}
          models={search.visible}
          pending={starting}
          disabled={busy || starting !== null}
          tileTitle={(model) => t("Novo projeto com {modelo}", { modelo: model.name })}
          onChoose={start}
        />
      )}
    </div>
  );
}
