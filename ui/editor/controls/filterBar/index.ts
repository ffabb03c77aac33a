export { FilterBar } from "./FilterBar";
export { useDeviceFilter } from "./useDeviceFilter";
export { matchesQuery } from "./deviceFilter";
