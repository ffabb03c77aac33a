/**
 * The brand and type filter of the device pickers: which models pass, how many would
 * pass under each brand and each type, and the rule that a choice left with nothing to
 * show lets go.
 */
import { brandLabels, brandOf } from "../../../model/catalog";
import type { Brand, DeviceCategory, DeviceModel } from "../../../model/catalog";

export interface DeviceFilter {
  /** Case-insensitive part of the model name. */
  query: string;
  brand: Brand | null;
  type: DeviceCategory | null;
}

export const NO_FILTER: DeviceFilter = { query: "", brand: null, type: null };

export interface FilterCounts {
  /** Models passing the search and the chosen type, per brand. */
  brands: Record<Brand, number>;
  /** Models passing the search and the chosen brand, per type. */
  types: Record<DeviceCategory, number>;
}

export { brandLabels };

/** Type filter values and their pt-BR labels, in the order the filter shows them. */
export const typeLabels: ReadonlyArray<{ value: DeviceCategory; label: string }> = [
  { value: "phone", label: "Telefones" },
  { value: "tablet", label: "Tablets" },
  { value: "laptop", label: "Notebooks" },
  { value: "watch", label: "Relógios" },
  { value: "desktop", label: "Desktops" },
];

export function matchesQuery(model: DeviceModel, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  return wanted === "" || model.name.toLowerCase().includes(wanted);
}

const zeroBrands = (): Record<Brand, number> =>
  Object.fromEntries(brandLabels.map((b) => [b.value, 0])) as Record<Brand, number>;
const zeroTypes = (): Record<DeviceCategory, number> =>
  Object.fromEntries(typeLabels.map((t) => [t.value, 0])) as Record<DeviceCategory, number>;

export function filterCounts(models: readonly DeviceModel[], filter: DeviceFilter): FilterCounts {
  const brands = zeroBrands();
  const types = zeroTypes();
  for (const model of models) {
    if (!matchesQuery(model, filter.query)) continue;
    const brand = brandOf(model.id);
    if (filter.type === null || model.category === filter.type) brands[brand]++;
    if (filter.brand === null || brand === filter.brand) types[model.category]++;
  }
  return { brands, types };
}

/** The filter with any chosen brand or type that no longer has a model to show cleared. */
export function settleFilter(models: readonly DeviceModel[], filter: DeviceFilter): DeviceFilter {
  const counts = filterCounts(models, filter);
  const brand = filter.brand !== null && counts.brands[filter.brand] === 0 ? null : filter.brand;
  const type = filter.type !== null && counts.types[filter.type] === 0 ? null : filter.type;
  if (brand === filter.brand && type === filter.type) return filter;
  return { ...filter, brand, type };
}

export function filterModels(models: readonly DeviceModel[], filter: DeviceFilter): DeviceModel[] {
  return models.filter(
    (m) =>
      matchesQuery(m, filter.query) &&
      (filter.brand === null || brandOf(m.id) === filter.brand) &&
      (filter.type === null || m.category === filter.type),
  );
}

/** Choosing the brand that is already chosen clears it; null chooses every brand. */
export function withBrand(filter: DeviceFilter, brand: Brand | null): DeviceFilter {
  return { ...filter, brand: brand === filter.brand ? null : brand };
}

/** Choosing the type that is already chosen clears it; null chooses every type. */
export function withType(filter: DeviceFilter, type: DeviceCategory | null): DeviceFilter {
  return { ...filter, type: type === filter.type ? null : type };
}
