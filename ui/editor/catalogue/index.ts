// The panel's public entry: other folders import only what is named here.
export { Catalogue } from "./Catalogue";
export { LeftPanelOverlays } from "./LeftPanelOverlays";
