import type { DeviceModel } from "../../model/catalog";
import { ModelPicture } from "../home/ModelPicture";

/**
 * A model's picture on a picker tile. For now the kind of device and its colours; the place
 * where a turning picture of the model will go.
 */
export function ModelThumb({ model }: { model: DeviceModel }) {
  return <ModelPicture model={model} />;
}
