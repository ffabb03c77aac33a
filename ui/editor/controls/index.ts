/** The editor's shared controls; panels, the timeline and dialogs build on these. */
export { NumberField, type NumberFieldProps } from "./NumberField";
export { KeyframeToggle, type KeyframeToggleProps } from "./KeyframeToggle";
export { ColorPicker, type ColorPickerProps, type ColorPreset } from "./ColorPicker";
export { ColorRow, ColorSwatch, type ColorOpenerProps } from "./ColorSwatch";
export { Select, type SelectOption, type SelectProps } from "./Select";
export { OnOffSwitch, type OnOffSwitchProps } from "./OnOffSwitch";
export { Section, type SectionProps } from "./Section";
export { DEFAULT_FIELD_HISTORY, FIELD_QUIET_MS } from "./fieldHistory";
export { createFrameThrottle, displayFrames, type FrameThrottle } from "./frameThrottle";
export { FilterBar, matchesQuery, useDeviceFilter } from "./filterBar";
export { ModelGrid, modelCaption, type ModelGridProps } from "./modelGrid";
export {
  sceneNumber,
  sceneOf,
  sceneRecord,
  useScene,
  useSceneNumber,
  writeSceneNumber,
} from "./sceneValues";
export { NoticeCard, type NoticeCardProps } from "./NoticeCard";
