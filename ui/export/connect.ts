/**
 * Connects the document and export stores to the parts of the application they drive:
 * the editor store, the frame compositor, the model loader and the desktop shell.
 */
import { findDeviceModel, factoryWallpaper } from "../model/catalog";
import { editorStore } from "../model/editorStore";
import { configureDocumentStore, watchSystemOpen } from "../model/files/document";
import type { DocumentHost } from "../model/files/host";
import { createDefaultProject, type Project } from "../model/project";
import { createFrameRenderer, renderThumbnail } from "../render/frameRenderer";
import { modelFailure, preloadModels, useModelStatus } from "../render/models/modelFiles";
import { RenderRegistry } from "../render/registry";
import { markStart } from "../render/startMarks";
import { pictureProblem } from "../render/pictures";
import { siteProblem } from "../render/sites";
import { translateTo } from "../model/i18n";
import {
  appDataDir,
  inDesktopShell,
  invoke,
  join,
  listen,
  mkdir,
  openDialog,
  projectRead,
  remove,
  saveDialog,
  writeTextFile,
} from "../shell";
import { setFrameRendererFactory } from "./exportStore";
import { runHeadlessJob, setSceneProbe, type SceneProbe } from "./headless";

/** Project files through the shell's plug-ins (its file writes go through a temporary file). */
const desktopFiles: DocumentHost = {
  available: inDesktopShell,
  readTextFile: (path) => projectRead(path),
  writeTextFile: async (path, text) => {
    await writeTextFile(path, text);
  },
  mkdirAll: async (path) => {
    await mkdir(path, { recursive: true });
  },
  removeFile: async (path) => {
    await remove(path);
  },
  appDataDir: () => appDataDir(),
  joinPath: (...parts) => join(...parts),
  openDialog: async (filters) => {
    const chosen: unknown = await openDialog({ filters });
    return typeof chosen === "string" ? chosen : null;
  },
  saveDialog: (defaultPath, filters) => saveDialog({ defaultPath, filters }),
};

function visibleDevices() {
  return editorStore.getState().project.devices.filter((d) => d.visible);
}

const liveScene: SceneProbe = {
  viewportMounted: () => RenderRegistry.state !== null,
  deviceGroups() {
    const visible = visibleDevices();
    const missing = visible.filter((d) => !RenderRegistry.devices.has(d.id)).length;
    return { visible: visible.length, missing };
  },
  screensMissing() {
    return visibleDevices().filter((d) => {
      const model = findDeviceModel(d.modelId);
      const wantsPicture =
        d.media.type !== "none" || (model !== undefined && !!factoryWallpaper(model, d.color));
      return wantsPicture && !RenderRegistry.screens.get(d.id)?.texture;
    }).length;
  },
  pictureFailure() {
    const { project } = editorStore.getState();
    const wanted: [string, string | undefined][] = [
      ["imagem de fundo", project.background.type === "image" ? project.background.src : undefined],
    ];
    // The project's own pictures; factory wallpapers may still be on their way.
    for (const d of visibleDevices()) {
      wanted.push([`tela de ${d.name}`, d.media.type === "image" ? d.media.src : undefined]);
      wanted.push([
        `tela externa de ${d.name}`,
        d.coverMedia?.type === "image" ? d.coverMedia.src : undefined,
      ]);
    }
    for (const d of visibleDevices()) {
      const model = findDeviceModel(d.modelId);
      const why = model ? modelFailure(model) : undefined;
      if (why) return `modelo de ${d.name}: ${why}`;
    }
    for (const [where, url] of wanted) {
      const problem = url ? pictureProblem(url) : undefined;
      if (problem) return `${where}: ${translateTo("pt", problem.text, problem.params)}`;
    }
    for (const d of visibleDevices()) {
      const problem = d.media.type === "site" ? siteProblem(d.media.video) : undefined;
      if (problem) return `tela de ${d.name}: ${problem}`;
    }
    return null;
  },
  warmUp() {
    const live = RenderRegistry.state;
    if (!live) return;
    live.gl.compile(live.scene, live.camera);
    markStart("sombreadores compilados");
  },
  loading() {
    const { progress, cached } = useModelStatus.getState();
    if (progress.size === 0) return null;
    const [item] = progress.keys();
    return { loaded: cached.size, total: cached.size + progress.size, item: item ?? null };
  },
};

function preloadProjectModels(project: Project) {
  const models = project.devices.flatMap((d) => {
    const model = findDeviceModel(d.modelId);
    return model ? [model] : [];
  });
  void preloadModels(models);
}

let connected = false;

/** Wires the stores; safe to call more than once. Needed in a plain browser too. */
export function connectFilesAndExport() {
  if (connected) return;
  connected = true;
  setFrameRendererFactory(createFrameRenderer);
  setSceneProbe(liveScene);
  configureDocumentStore({
    host: desktopFiles,
    editor: {
      getProject: () => editorStore.getState().project,
      getPlayhead: () => editorStore.getState().playhead,
      loadProject: (project) => editorStore.getState().loadProject(project),
      setName: (name) => editorStore.getState().setName(name),
      subscribe(onProjectChange) {
        let last = editorStore.getState().project;
        return editorStore.subscribe((state) => {
          if (state.project === last) return;
          last = state.project;
          onProjectChange();
        });
      },
    },
    createProject: createDefaultProject,
    renderThumbnail,
    preloadModels: preloadProjectModels,
  });
}

/**
 * The shell-only duties: open files handed over by the system, and run a headless export
 * job when the application was started with one. Returns the way to stop watching.
 */
export function startFileAndExportDuties(): () => void {
  connectFilesAndExport();
  const stop = watchSystemOpen({ listen, invoke: (command) => invoke(command) });
  void runHeadlessJob();
  return stop;
}
