import { editorStore } from "../model/editorStore";
import { documentStore } from "../model/files/document";
import { interfaceStore } from "../model/interfaceStore";
import { evaluateProject } from "../model/animation";
import { useExportStore } from "../export/exportStore";
import { createFrameRenderer, poseScene, renderThumbnail } from "../render/frameRenderer";
import { RenderRegistry } from "../render/registry";
import { useInteraction } from "../render/viewport/interaction";
import { deviceLocalBox } from "../render/scene/DeviceView";
import { handleWindowClose } from "./startup";
import { buildRows, flattenRows, TimesCache } from "./timeline/model/rows";
import { timelineView } from "./timeline/timelineView";
import { timelineTiming } from "./timeline/Timeline";

/**
 * Browser tests and benchmarks reach the stores and the compositor through
 * `window.__pravelinTest`, present only when the page is opened with ?test.
 */
export function installTestHook(): void {
  if (typeof window === "undefined" || !new URLSearchParams(window.location.search).has("test"))
    return;
  (window as unknown as Record<string, unknown>).__pravelinTest = {
    editor: editorStore,
    document: documentStore,
    ui: interfaceStore,
    exporter: useExportStore,
    interaction: useInteraction,
    registry: RenderRegistry,
    createFrameRenderer,
    renderThumbnail,
    deviceLocalBox,
    evaluateProject,
    poseScene,
    handleWindowClose,
    timeline: { buildRows, flattenRows, TimesCache, view: timelineView, timing: timelineTiming },
  };
}
