// The panel's public entry: other folders import only what is named here.
export { Timeline, timelineTiming } from "./Timeline";
export { buildRows, flattenRows, layoutRows, TimesCache } from "./model/rows";
export { timelineView } from "./timelineView";
