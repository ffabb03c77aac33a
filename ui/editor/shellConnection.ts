import { setWallpaperFolder, wallpaperFileNames } from "../model/catalog";
import { connectWallpaperFolder } from "../model/catalog/wallpapers";
import { setModelBytesSource, startModelStatus } from "../render/models/modelFiles";
import {
  convertFileSrc,
  inDesktopShell,
  listen,
  modeloBytes,
  modelosEmCache,
  wallpapersDir,
  wallpapersSync,
} from "../shell";

let connected = false;

/**
 * Where models and factory wallpapers come from: the shell's store inside the
 * desktop application, the page's own server (/models, /wallpapers) in a plain
 * browser.
 */
export function connectRenderingSources(): void {
  if (connected) return;
  connected = true;
  if (!inDesktopShell()) {
    setWallpaperFolder((name) => `/wallpapers/${encodeURIComponent(name)}`);
    return;
  }
  setModelBytesSource((id) => modeloBytes(id));
  startModelStatus({
    listen: (event, handler) => listen(event, handler),
    cachedIds: () => modelosEmCache(),
  });
  void connectWallpaperFolder(
    { wallpapersDir, wallpapersSync, fileUrl: convertFileSrc },
    wallpaperFileNames(),
  );
}
