// The panel's public entry: other folders import only what is named here.
export { RecoveryNotice } from "./RecoveryNotice";
export { recoverFromPageLoss, reportPageSession } from "./recovery";
