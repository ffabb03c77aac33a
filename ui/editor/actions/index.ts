// The action table's public entry: other folders import only what is named here.
export {
  actionById,
  actions,
  NOT_UNDOABLE,
  runAction,
  selectedDeviceId,
  targetDeviceId,
} from "./actions";
export type { Action, ActionContext, ActionId, Scope } from "./actions";
export { useAction } from "./useAction";
export { useGlobalShortcuts } from "./useGlobalShortcuts";
export { useSpacePlayback } from "./spacePlayback";
export { frameAllDevices } from "./arrange";
