import { Search } from "lucide-react";
import { useMemo } from "react";
import { pickerModels, type DeviceCategory, type DeviceModel } from "../../model/catalog";
import { FilterBar, useDeviceFilter, ModelGrid } from "../controls";
import { useTranslate } from "../language";
import { Modal } from "../modal";
import styles from "./pickers.module.css";

const GROUPS: ReadonlyArray<[DeviceCategory, string]> = [
  ["phone", "Telefones"],
  ["tablet", "Tablets"],
  ["laptop", "Notebooks"],
  ["watch", "Relógios"],
  ["desktop", "Desktops"],
];

/** Models of the visible list under their kind, in the list's order; empty kinds left out. */
export function groupModels(models: readonly DeviceModel[]) {
  return GROUPS.map(([category, title]) => ({
    category,
    title,
    models: models.filter((m) => m.category === category),
  })).filter((g) => g.models.length > 0);
}

export interface ModelPickerProps {
  current: string;
  /** The model being downloaded before the switch, if any. */
  loading: string | null;
  onChoose(model: DeviceModel): void;
  onClose(): void;
}

/** Every model the pickers offer, searchable and filtered by brand and type. */
export function ModelPicker({ current, loading, onChoose, onClose }: ModelPickerProps) {
  const t = useTranslate();
  const search = useDeviceFilter(pickerModels);
  const groups = useMemo(() => groupModels(search.visible), [search.visible]);
  return (
    <Modal
      onClose={onClose}
      closeOnOutside
      label={t("Modelo do aparelho")}
      className={styles.picker}
      testId="model-picker"
    >
      <div className={styles.pickerHead}>
        <label className={styles.search}>
          <Search size={14} strokeWidth={2} className={styles.searchIcon} aria-hidden />
          <input
            type="search"
            autoFocus
            placeholder={t("Procurar aparelho")}
            aria-label={t("Procurar aparelho")}
            value={search.filter.query}
            spellCheck={false}
            onChange={(e) => search.setQuery(e.target.value)}
          />
        </label>
        <FilterBar
          filter={search.filter}
          counts={search.counts}
          onBrand={search.chooseBrand}
          onType={search.chooseType}
        />
      </div>
      <div className={styles.pickerBody}>
        {groups.length === 0 ? (
          <p className={styles.empty}>{t("Nenhum aparelho com esse nome.")}</p>
        ) : (
          groups.map((group) => (
            <section key={group.category} className={styles.modelGroup}>
              <h3 className={styles.groupTitle}>{t(group.title)}</h3>
              <ModelGrid
                models={group.models}
                current={current}
                pending={loading}
                disabled={loading !== null}
                onChoose={onChoose}
              />
            </section>
          ))
        )}
      </div>
    </Modal>
  );
}
