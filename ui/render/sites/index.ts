/**
 * Recorded web sites on device screens: the frame cache, the screen texture, the recording
 * command and the frame renderer's hooks. `installSiteMedia` wires them into the scene once,
 * at start-up, before any device view mounts.
 */
import { addFrameHooks } from "../frameRenderer";
import { RenderRegistry } from "../registry";
import { setSiteTextureHook } from "../scene/screenTextures";
import { prepareSiteFrames, SiteFrameSwapper } from "./exportFrames";
import { useSiteTexture } from "./useSiteTexture";
import * as recording from "./recording";
import { siteFrameCacheFor } from "./siteFrameCache";
import { uploadShowsPicture } from "./uploadCheck";

export { SiteFrameCache, siteFrameCacheFor, siteInstant, frameKey } from "./siteFrameCache";
export { SiteScreenTexture, siteProblem } from "./siteTexture";
export { prepareSiteFrames, SiteFrameSwapper } from "./exportFrames";
export { rememberRecordingBytes } from "./recordingSource";
export {
  normaliseSiteAddress,
  recordAvailable,
  setSiteShell,
  siteRecordingStatus,
  useSiteRecordingStatus,
  startSiteRecording,
  type SiteRecordingState,
  type SiteShell,
} from "./recording";

let installed = false;

export function installSiteMedia(): void {
  if (installed) return;
  installed = true;
  installSiteTestHook();
  setSiteTextureHook(useSiteTexture);
  let swapper: SiteFrameSwapper | null = null;
  addFrameHooks({
    prepare: (_project, scene) => prepareSiteFrames(scene),
    pose: (_project, scene) => {
      swapper ??= new SiteFrameSwapper(RenderRegistry.screens, siteFrameCacheFor, (texture) => {
        const gl = RenderRegistry.state?.gl;
        return gl ? uploadShowsPicture(gl, texture) : true;
      });
      swapper.pose(scene);
    },
    restore: () => {
      swapper?.restore();
      swapper = null;
    },
  });
}

/** Browser tests reach recording and the frame caches through `window.__pravelinSites` (?test only). */
function installSiteTestHook(): void {
  if (typeof window === "undefined" || !new URLSearchParams(window.location.search).has("test"))
    return;
  (window as unknown as Record<string, unknown>).__pravelinSites = {
    ...recording,
    siteFrameCacheFor,
  };
}
