// One model file per catalog entry.
import type { DeviceModel } from "../../model/catalog";
import { buildSimpleUniversal } from "./builtin";
import { buildDesktop } from "./desktop";
import { ModelBuilder } from "./gltf";
import { buildLaptop, buildTabletOnKeyboard } from "./laptop";
import { buildSlabDevice } from "./phone";
import { buildWatch } from "./watch";

/** The key under which the shell stores a model: the last path segment without ".glb". */
export function modelFileId(model: DeviceModel): string {
  const last = model.model.split("/").pop() ?? model.model;
  return last.endsWith(".glb") ? last.slice(0, -4) : last;
}

export async function buildDeviceModel(m: DeviceModel): Promise<Uint8Array> {
  if (m.id === "simple-universal") return buildSimpleUniversal();
  const b = new ModelBuilder("Scene");
  const root = b.group(m.id, null);
  if (m.hinge) buildLaptop(b, root, m);
  else if (m.id === "apple-ipad-2021-magic-keyboard") buildTabletOnKeyboard(b, root, m);
  else if (m.category === "watch") buildWatch(b, root, m);
  else if (m.category === "desktop") buildDesktop(b, root, m);
  else buildSlabDevice(b, root, m);
  return b.toGlb();
}
