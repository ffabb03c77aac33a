import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./editor/App";
import { installTestHook } from "./editor/testHook";
import { installSiteMedia } from "./render/sites";
import { mountScreenTabTestHost } from "./editor/screen";

installTestHook();
installSiteMedia();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
mountScreenTabTestHost();
