import { editorStore } from "../model/editorStore";
import { documentStore } from "../model/files/document";
import { interfaceStore } from "../model/interfaceStore";
import { evaluateProject } from "../model/animation";
import { exportStore } from "../export/exportStore";
import { createFrameRenderer, poseScene, renderThumbnail } from "../render/frameRenderer";
import { setReadbackMode } from "../render/pixelReadback";
import { RenderRegistry } from "../render/registry";
import { setRenderReference } from "../render/quality";
import { frameDiff } from "../render/frameDiff";
import { useInteraction } from "../render/viewport/interaction";
import { liveFrameStats } from "../render/viewport/LiveFrames";
import { deviceLocalBox } from "../render/scene/DeviceView";
import { handleWindowClose } from "./startup";
import { renderTurntableStrip, stripRenderCount } from "../render/turntable/stripRenderer";
import { getDeviceModel } from "../model/catalog";
import { connectFilesAndExport } from "../export/connect";
import { setDocumentHost } from "../model/files/document";
import { MemoryHost } from "../model/files/testing";

/**
 * With files given by the page before start-up (`window.__pravelinTestFiles`, path → text),
 * projects are read from and written to memory instead of the desktop shell.
 */
function memoryFiles(files: unknown): MemoryHost | null {
  if (typeof files !== "object" || files === null) return null;
  connectFilesAndExport();
  const host = new MemoryHost();
  host.inShell = false;
  for (const [path, text] of Object.entries(files)) host.files.set(path, String(text));
  setDocumentHost(host);
  return host;
}
import {
  buildRows,
  flattenRows,
  layoutRows,
  TimesCache,
  timelineTiming,
  timelineView,
} from "./timeline";

/**
 * Browser tests and benchmarks reach the stores and the compositor through
 * `window.__pravelinTest`, present only when the page is opened with ?test.
 */
export function installTestHook(): void {
  if (typeof window === "undefined" || !new URLSearchParams(window.location.search).has("test"))
    return;
  const page = window as unknown as Record<string, unknown>;
  page.__pravelinTest = {
    editor: editorStore,
    document: documentStore,
    ui: interfaceStore,
    exporter: exportStore,
    files: memoryFiles(page.__pravelinTestFiles),
    interaction: useInteraction,
    registry: RenderRegistry,
    liveFrames: liveFrameStats,
    createFrameRenderer,
    renderThumbnail,
    deviceLocalBox,
    evaluateProject,
    poseScene,
    setRenderReference,
    setReadbackMode,
    frameDiff,
    handleWindowClose,
    timeline: {
      buildRows,
      layoutRows,
      flattenRows,
      TimesCache,
      view: timelineView,
      timing: timelineTiming,
    },
    turntables: { renderTurntableStrip, stripRenderCount, getDeviceModel },
  };
}
