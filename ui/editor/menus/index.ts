// The context menu's public entry: other folders import only what is named here.
export { ContextMenu } from "./ContextMenu";
export { closeMenu, menuStore, openMenu } from "./menuStore";
