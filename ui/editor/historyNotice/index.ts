// The undo notice's public entry.
export { HistoryNotice } from "./HistoryNotice";
