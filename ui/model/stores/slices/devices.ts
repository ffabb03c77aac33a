/** The devices: adding, removing, copying, changing model, editing, and their layer order. */
import { getDeviceModel } from "../../catalog";
import { createDevice, fitScale, type Device, type Vec3 } from "../../project";
import { newId } from "../../ids";
import { moveInLayerOrder, type LayerMove } from "../../layerOrder";
import { copyName, freeSpot, uniqueDeviceName } from "../../arrangement";
import { allFinite, autoKey, keyablePaths, mergePatch, type SliceContext } from "./context";

export interface AddDeviceOptions {
  position?: Vec3;
  color?: string;
}

export type DevicePatch = Partial<Omit<Device, "id">>;

/** A copied device lands this many body widths (times its scale) to the right. */
const DUPLICATE_OFFSET = 8;

export interface DeviceActions {
  addDevice: (modelId?: string, options?: AddDeviceOptions) => void;
  updateDevice: (deviceId: string, patch: DevicePatch) => void;
  removeDevice: (deviceId: string) => void;
  duplicateDevice: (deviceId: string) => void;
  switchDeviceModel: (deviceId: string, modelId: string) => void;
  reordenarDevice: (deviceId: string, index: number) => void;
  moverNaOrdem: (deviceId: string, where: LayerMove) => void;
}

export function devicesSlice({ edit, project }: SliceContext): DeviceActions {
  return {
    addDevice: (modelId, options) => {
      if (!allFinite(options)) return;
      // An unknown model throws here, before anything changes.
      const device = createDevice(modelId);
      const model = getDeviceModel(device.modelId);
      edit((p, s) => {
        const aspect = p.outputWidth / p.outputHeight;
        if (options?.position) device.position = [...options.position];
        else {
          // Beside the others rather than on top of them; sized for where it lands.
          const size = fitScale(model, device.position, p.camera, aspect);
          device.position = freeSpot(p.devices, device.modelId, size);
        }
        if (options?.color) device.color = options.color;
        device.scale = fitScale(model, device.position, p.camera, aspect);
        device.name = uniqueDeviceName(p.devices, device.name);
        p.devices.push(device);
        s.selectedId = device.id;
      });
    },
    updateDevice: (deviceId, patch) =>
      edit((p, s) => {
        const device = p.devices.find((d) => d.id === deviceId);
        if (!device || !allFinite(patch)) return;
        mergePatch(device, patch);
        autoKey(p, s, deviceId, keyablePaths(deviceId, patch));
      }),
    removeDevice: (deviceId) =>
      edit((p, s) => {
        if (!p.devices.some((d) => d.id === deviceId)) return;
        p.devices = p.devices.filter((d) => d.id !== deviceId);
        p.tracks = p.tracks.filter((tr) => tr.targetId !== deviceId);
        if (s.selectedId === deviceId) s.selectedId = null;
      }),
    duplicateDevice: (deviceId) => {
      const source = project().devices.find((d) => d.id === deviceId);
      if (!source) return;
      // Screen media is immutable data and may be large: the copy shares it.
      const { media, coverMedia, ...rest } = source;
      const copy: Device = { ...structuredClone(rest), media, id: newId() };
      if (coverMedia) copy.coverMedia = coverMedia;
      copy.position = [
        source.position[0] + source.scale * DUPLICATE_OFFSET,
        source.position[1],
        source.position[2],
      ];
      edit((p, s) => {
        copy.name = copyName(p.devices, source.name);
        p.devices.push(copy);
        s.selectedId = copy.id;
      });
    },
    switchDeviceModel: (deviceId, modelId) => {
      const device = project().devices.find((d) => d.id === deviceId);
      if (!device || device.modelId === modelId) return;
      const model = getDeviceModel(modelId);
      edit((p) => {
        const target = p.devices.find((d) => d.id === deviceId)!;
        target.modelId = model.id;
        target.name = uniqueDeviceName(
          p.devices.filter((d) => d.id !== deviceId),
          model.name,
        );
        target.color = model.colors[0].hex;
      });
    },
    reordenarDevice: (deviceId, index) =>
      edit((p) => moveInLayerOrder(p.devices, deviceId, { index })),
    moverNaOrdem: (deviceId, where) =>
      edit((p) => moveInLayerOrder(p.devices, deviceId, { step: where })),
  };
}
