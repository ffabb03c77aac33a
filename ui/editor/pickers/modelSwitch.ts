/**
 * Switching a device to another model: the model is downloaded first (a failure is ignored,
 * the switch goes on), a device showing a recorded site asks before the switch, and its site
 * is then recorded again at the new screen's size.
 */
import { getDeviceModel, type DeviceModel } from "../../model/catalog";
import type { EditorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import { loadModel } from "../../render/models/modelFiles";
import { startSiteRecording } from "../../render/sites";

export const SWITCH_HISTORY = "trocar device";

export interface ModelSwitchSteps {
  download(model: DeviceModel): Promise<unknown>;
  /** Resolves true to go on with a device that shows a recorded site. */
  confirmSite(): Promise<boolean>;
  record(deviceId: string, address: string, model: DeviceModel): Promise<void>;
}

export const defaultSwitchSteps: Omit<ModelSwitchSteps, "confirmSite"> = {
  download: (model) => loadModel(model),
  record: startSiteRecording,
};

/** Returns whether the device was switched. */
export async function switchModel(
  store: EditorStore,
  deviceId: string,
  modelId: string,
  steps: ModelSwitchSteps,
): Promise<boolean> {
  const model = getDeviceModel(modelId);
  await steps.download(model).catch(() => undefined);
  const device = store.getState().project.devices.find((d) => d.id === deviceId);
  if (!device) return false;
  const site = device.media.type === "site" ? device.media : null;
  if (site && !(await steps.confirmSite())) return false;
  if (device.modelId !== modelId) {
    undoable(store, SWITCH_HISTORY, (s) => s.switchDeviceModel(deviceId, modelId));
  }
  store.getState().select(deviceId);
  if (site && device.modelId !== modelId) void steps.record(deviceId, site.url, model);
  return true;
}
