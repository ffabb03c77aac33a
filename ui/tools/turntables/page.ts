// Runs inside headless Chromium: draws the shipped pictures with the interface's own strip
// renderer and hands each back as WebP bytes (base64), and the studio's environment as its file.
import { WebGLRenderer } from "three";
import { encodeBakedEnvironment } from "../../render/bakedEnvironment";
import { bakeStudioEnvironment } from "../../render/environmentMap";
import { getDeviceModel, setWallpaperFolder } from "../../model/catalog";
import { scenePresets } from "../../model/presets";
import {
  renderFamilyStripCanvas,
  renderPresetStripCanvas,
  shiftStrip,
} from "../../render/turntable/sceneStrips";
import { canvasToBlob, renderStripCanvas } from "../../render/turntable/stripRenderer";
import { liveBase } from "../../render/turntable/Thumbnails";

setWallpaperFolder((name) => `/wallpapers/${encodeURIComponent(name)}`);

const QUALITY = 0.86;

async function webp(canvas: HTMLCanvasElement): Promise<string> {
  const blob = await canvasToBlob(canvas, "image/webp", QUALITY);
  return base64(new Uint8Array(await blob.arrayBuffer()));
}

function base64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

const api = {
  /** A model in its first colour, frame 0 showing the side a picker should show first. */
  async model(id: string): Promise<string> {
    const entry = getDeviceModel(id);
    const strip = await renderStripCanvas(entry, entry.colors[0]?.hex ?? "#888888");
    return webp(shiftStrip(strip, liveBase(entry, 0)));
  },
  async family(id: string): Promise<string> {
    const family = scenePresets.find((f) => f.id === id);
    if (!family) throw new Error(`cena desconhecida: ${id}`);
    return webp(await renderFamilyStripCanvas(family));
  },
  async preset(id: string): Promise<string> {
    return webp(await renderPresetStripCanvas(id));
  },
  async environment(): Promise<string> {
    const gl = new WebGLRenderer({ canvas: document.createElement("canvas") });
    try {
      return base64(encodeBakedEnvironment(bakeStudioEnvironment(gl)));
    } finally {
      gl.dispose();
    }
  },
};

(window as unknown as { turntables: typeof api }).turntables = api;
document.title = "ready";
