import { LoaderCircle } from "lucide-react";
import { useState } from "react";
import { pickerModels, releaseYear, type DeviceModel } from "../../model/catalog";
import { preloadThen } from "../../render/models/modelFiles";
import { useDocumentStore } from "../../bindings/stores";
import { FilterBar } from "../catalogue/filterBar/FilterBar";
import type { useDeviceFilter } from "../catalogue/filterBar/useDeviceFilter";
import { useTranslate } from "../language";
import { ModelPicture } from "./ModelPicture";
import styles from "./ModelsTab.module.css";

type FilterApi = ReturnType<typeof useDeviceFilter>;

export const homeModels = pickerModels;

function caption(model: DeviceModel, t: (text: string) => string): string {
  const parts: string[] = [];
  const year = releaseYear(model.id);
  if (year !== undefined) parts.push(String(year));
  if (model.procedural) parts.push(t("prévia"));
  return parts.join(" · ");
}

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
        <ul className={styles.grid}>
          {search.visible.map((model) => (
            <li key={model.id}>
              <button
                type="button"
                className={styles.tile}
                title={t("Novo projeto com {modelo}", { modelo: model.name })}
                disabled={busy || starting !== null}
                data-starting={starting === model.id || undefined}
                onClick={() => start(model)}
              >
                <ModelPicture model={model} />
                {starting === model.id && (
                  <LoaderCircle className={styles.spinner} size={18} aria-hidden />
                )}
                <span className={styles.name}>{model.name}</span>
                <span className={styles.caption}>{caption(model, t) || "\u00a0"}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
