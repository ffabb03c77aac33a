export { ModelGrid, type ModelGridProps } from "./ModelGrid";
export { modelCaption } from "./modelCaption";
