import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./editor/App";
import { HeadlessStage } from "./editor/headless";
import { installTestHook } from "./editor/testHook";
import { installSiteMedia } from "./render/sites";
import { mountScreenTabTestHost } from "./editor/screen";
import { readExportJob } from "./export/headless";
import { loadBakedEnvironment } from "./render/environmentMap";
import { markStart } from "./render/startMarks";
import { inDesktopShell, invoke } from "./shell";

markStart("código avaliado");

installTestHook();
installSiteMedia();

/** A headless export mounts only its scene; everything else, the editor. */
async function isHeadlessRun(): Promise<boolean> {
  if (!inDesktopShell()) return false;
  try {
    return (await readExportJob((command) => invoke(command))) !== null;
  } catch (error) {
    console.error("[exportação] não foi possível ler o trabalho:", error);
    return false;
  }
}

// The shipped environment loads while the job is read: the scene's first mount uses it.
void Promise.all([isHeadlessRun(), loadBakedEnvironment()]).then(([headless]) => {
  createRoot(document.getElementById("root")!).render(
    <StrictMode>{headless ? <HeadlessStage /> : <App />}</StrictMode>,
  );
  mountScreenTabTestHost();
});
