import { useMemo, useState } from "react";
import type { Brand, DeviceCategory, DeviceModel } from "../../../model/catalog";
import {
  filterCounts,
  filterModels,
  NO_FILTER,
  settleFilter,
  withBrand,
  withType,
  type DeviceFilter,
} from "./deviceFilter";

/**
 * A picker's search text and brand/type choice over a list of models. Every change is
 * settled at once, so a choice that the new search leaves empty is dropped for good.
 */
export function useDeviceFilter(models: readonly DeviceModel[]) {
  const [filter, setFilter] = useState<DeviceFilter>(NO_FILTER);
  const change = (next: (f: DeviceFilter) => DeviceFilter) =>
    setFilter((f) => settleFilter(models, next(f)));
  const counts = useMemo(() => filterCounts(models, filter), [models, filter]);
  const visible = useMemo(() => filterModels(models, filter), [models, filter]);
  return {
    filter,
    counts,
    visible,
    setQuery: (query: string) => change((f) => ({ ...f, query })),
    chooseBrand: (brand: Brand | null) => change((f) => withBrand(f, brand)),
    chooseType: (type: DeviceCategory | null) => change((f) => withType(f, type)),
  };
}
