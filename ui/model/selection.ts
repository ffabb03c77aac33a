/**
 * Which device the panels treat as selected. A selection can point at a device that no longer
 * exists (undo of a duplicate, removal elsewhere): every panel then shows the first device, so
 * the inspector and the layer list never disagree about what is being edited.
 */
import { isLightTarget } from "./animation";
import type { Project } from "./project";

/** The device shown as selected, or null for the camera, a light or an empty scene. */
export function shownDeviceId(
  project: Pick<Project, "devices">,
  selectedId: string | null,
): string | null {
  if (!selectedId || isLightTarget(selectedId)) return null;
  const device = project.devices.find((d) => d.id === selectedId) ?? project.devices[0];
  return device ? device.id : null;
}
