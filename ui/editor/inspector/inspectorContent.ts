/**
 * What the inspector shows for the editor's selection: the easing editor for a chosen segment,
 * else the panels of a device, a light or the scene (camera and background), and which tabs.
 */
import { isLightTarget } from "../../model/animation";
import type { EasingTarget } from "../../model/editorStore";
import type { Project } from "../../model/project";
import { shownDeviceId } from "../../model/selection";

export type InspectorContent =
  | { kind: "easing"; target: EasingTarget }
  | { kind: "scene" }
  | { kind: "light"; lightId: string }
  | { kind: "device"; deviceId: string };

export type InspectorTab = "screen" | "style" | "presets";

export function inspectorContent(
  project: Pick<Project, "devices" | "lights" | "mode">,
  selectedId: string | null,
  easingTarget: EasingTarget | null,
): InspectorContent {
  // A single picture has no timeline, so no segment to ease (undo can bring Image mode back
  // while a segment is still chosen).
  if (easingTarget && project.mode !== "image") return { kind: "easing", target: easingTarget };
  if (!selectedId) return { kind: "scene" };
  if (isLightTarget(selectedId)) {
    const lightId = selectedId.slice("light:".length);
    // A light that is gone (undo) leaves the scene panels.
    return project.lights.some((l) => l.id === lightId)
      ? { kind: "light", lightId }
      : { kind: "scene" };
  }
  const deviceId = shownDeviceId(project, selectedId);
  return deviceId ? { kind: "device", deviceId } : { kind: "scene" };
}

export function tabsFor(content: InspectorContent): InspectorTab[] {
  if (content.kind === "easing") return [];
  return content.kind === "device" ? ["screen", "style", "presets"] : ["style", "presets"];
}

/** The tab shown: the one chosen, unless it is not offered here ("Tela" without a device). */
export function shownTab(chosen: InspectorTab, content: InspectorContent): InspectorTab {
  return tabsFor(content).includes(chosen) ? chosen : "style";
}
