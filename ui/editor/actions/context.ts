import { editorStore } from "../../model/editorStore";
import { documentStore } from "../../model/files/document";
import { interfaceStore } from "../../model/interfaceStore";
import { exportStore } from "../../export/exportStore";
import type { ActionContext } from "./actions";

/** The application's stores, as every action sees them. */
export const actionContext: ActionContext = {
  editor: editorStore,
  document: documentStore,
  exporter: exportStore,
  ui: interfaceStore,
};
