/**
 * Rendering quality. Full quality always, except in pages opened with
 * `?test&lite`: automated checks in software rendering use a smaller shadow
 * map and pixel ratio 1, which keeps every rule they check the same while
 * making frames several times cheaper.
 */
export interface RenderQuality {
  shadowMapSize: number;
  shadowBlurSamples: number;
  pixelRatio: number;
}

const FULL: RenderQuality = { shadowMapSize: 2048, shadowBlurSamples: 30, pixelRatio: 2 };
const LITE: RenderQuality = { shadowMapSize: 512, shadowBlurSamples: 8, pixelRatio: 1 };

let cached: RenderQuality | null = null;

export function renderQuality(): RenderQuality {
  if (cached) return cached;
  const params = typeof window === "undefined" ? null : new URLSearchParams(window.location.search);
  cached = params?.has("test") && params.has("lite") ? LITE : FULL;
  return cached;
}

/**
 * Exported frames take cheaper paths that leave the picture the same within a
 * small tolerance (see `exportShortcuts.ts`). The reference mode turns them
 * off, so frames are drawn exactly as the live viewport draws them; the shell
 * selects it with PRAVELIN_RENDER_REFERENCE=1.
 */
let reference = false;

export function setRenderReference(on: boolean): void {
  reference = on;
}

export function renderReference(): boolean {
  return reference;
}

/**
 * The shadow map's side in exported frames. The studio shadow is blurred over
 * about a tenth of the map, so a quarter of the live side with the blur's reach
 * kept in scene units gives the same soft shadow for a sixteenth of the work.
 */
export function exportShadowMapSize(liveSize: number): number {
  return Math.max(256, Math.min(liveSize, 512));
}
