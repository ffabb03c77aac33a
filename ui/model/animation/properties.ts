/**
 * The animatable property catalogue: which numeric paths of which targets can carry tracks,
 * grouped the way the interface keys them (keying "Posição" keys all three axes), plus the
 * lookups from a track's target id to the record it animates.
 */
import { formatNumber } from "../i18n";
import { getDeviceModel, isArticulated } from "../catalog";
import type { TargetId } from "../animationTypes";
import type { BackgroundType, Device, Light, Project } from "../project";
import { backgroundChannels, channelsToHex, type BackgroundChannels } from "./background";
import { lightTargetId, targetKind } from "./targets";

export interface PropertyGroup {
  id: string;
  /** pt-BR, translated on display. */
  label: string;
  /** The property paths the group covers, in order. */
  paths: readonly string[];
  /** Labels of the paths, only for groups of several paths. */
  pathLabels?: readonly string[];
  /** Display text of the group's current values, one per path (timeline rows). */
  format: (values: readonly number[]) => string;
}

const XYZ = ["X", "Y", "Z"] as const;
const RGB = ["R", "G", "B"] as const;

const joinValues = (decimals: number, unit: string) => (values: readonly number[]) =>
  values.map((v) => formatNumber(v, decimals) + unit).join(", ");
const percent = (values: readonly number[]) => formatNumber((values[0] ?? 0) * 100, 0) + "%";
const degrees = (decimals: number) => (values: readonly number[]) =>
  formatNumber(values[0] ?? 0, decimals) + "°";
const hex = (values: readonly number[]) => channelsToHex(values);

const positionGroup: PropertyGroup = {
  id: "position",
  label: "Posição",
  paths: ["position.0", "position.1", "position.2"],
  pathLabels: XYZ,
  format: joinValues(1, ""),
};
const rotationGroup: PropertyGroup = {
  id: "rotation",
  label: "Rotação",
  paths: ["rotation.0", "rotation.1", "rotation.2"],
  pathLabels: XYZ,
  format: joinValues(1, "°"),
};

export const cameraGroups: readonly PropertyGroup[] = [
  positionGroup,
  rotationGroup,
  { id: "fov", label: "Campo de visão", paths: ["fov"], format: degrees(1) },
];

export const deviceGroups: readonly PropertyGroup[] = [
  positionGroup,
  rotationGroup,
  { id: "scale", label: "Escala", paths: ["scale"], format: percent },
  { id: "opacity", label: "Opacidade", paths: ["opacity"], format: percent },
  { id: "siteTime", label: "Rolagem", paths: ["siteTime"], format: percent },
  { id: "lidOpen", label: "Tampa", paths: ["lidOpen"], format: percent },
];

export const lightGroups: readonly PropertyGroup[] = [
  {
    id: "direction",
    label: "Direção",
    paths: ["azimuth", "elevation"],
    pathLabels: ["Azimute", "Elevação"],
    format: joinValues(0, "°"),
  },
  { id: "intensity", label: "Intensidade", paths: ["intensity"], format: percent },
  { id: "size", label: "Tamanho", paths: ["size"], format: percent },
];

export const backgroundGroups: readonly PropertyGroup[] = [
  {
    id: "color",
    label: "Cor",
    paths: ["color.0", "color.1", "color.2"],
    pathLabels: RGB,
    format: hex,
  },
  { id: "from", label: "De", paths: ["from.0", "from.1", "from.2"], pathLabels: RGB, format: hex },
  { id: "to", label: "Até", paths: ["to.0", "to.1", "to.2"], pathLabels: RGB, format: hex },
  { id: "angle", label: "Ângulo", paths: ["angle"], format: degrees(0) },
];

/** The whole catalogue list for a target's kind, whatever the target currently offers. */
export function groupsForTarget(targetId: TargetId): readonly PropertyGroup[] {
  switch (targetKind(targetId)) {
    case "camera":
      return cameraGroups;
    case "background":
      return backgroundGroups;
    case "light":
      return lightGroups;
    default:
      return deviceGroups;
  }
}

function modelIsArticulated(modelId: string): boolean {
  try {
    return isArticulated(getDeviceModel(modelId));
  } catch {
    // A project naming a model this catalog lacks still opens; it just offers no lid.
    return false;
  }
}

/** The device groups offered for one device: scroll only with site media, lid only on articulated models. */
export function deviceGroupsFor(device: Pick<Device, "media" | "modelId">): PropertyGroup[] {
  return deviceGroups.filter((group) => {
    if (group.id === "siteTime") return device.media.type === "site";
    if (group.id === "lidOpen") return modelIsArticulated(device.modelId);
    return true;
  });
}

export function backgroundGroupsFor(type: BackgroundType): PropertyGroup[] {
  switch (type) {
    case "color":
      return backgroundGroups.filter((g) => g.id === "color");
    case "gradient":
      return backgroundGroups.filter((g) => g.id !== "color");
    default:
      return [];
  }
}

export function findGroup(targetId: TargetId, groupId: string): PropertyGroup | undefined {
  return groupsForTarget(targetId).find((g) => g.id === groupId);
}

/** Every catalogue path of a target's kind. */
export function pathsForTarget(targetId: TargetId): Set<string> {
  const paths = new Set<string>();
  for (const group of groupsForTarget(targetId)) for (const p of group.paths) paths.add(p);
  return paths;
}

/** The number at a dotted path ("position.1", "azimuth"); 0 when the walk meets anything else. */
export function readPath(record: unknown, path: string): number {
  let node: unknown = record;
  for (const step of path.split(".")) {
    if (node === null || typeof node !== "object") return 0;
    if (!Object.prototype.hasOwnProperty.call(node, step)) return 0;
    node = (node as Record<string, unknown>)[step];
  }
  return typeof node === "number" ? node : 0;
}

export type TargetRecord = Project["camera"] | BackgroundChannels | Light | Device;

/** The stored (not animated) record a target id names, or undefined when it names nothing. */
export function targetRecord(project: Project, targetId: TargetId): TargetRecord | undefined {
  switch (targetKind(targetId)) {
    case "camera":
      return project.camera;
    case "background":
      return backgroundChannels(project.background);
    case "light":
      return project.lights.find((l) => lightTargetId(l.id) === targetId);
    default:
      return project.devices.find((d) => d.id === targetId);
  }
}
