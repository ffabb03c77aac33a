// The panel's public entry: other folders import only what is named here.
export { EXPORT_RUNNING, UpdateNotice } from "./UpdateNotice";
export { startUpdateWatch } from "./updateWatch";
