/**
 * Rendering quality. Full quality always, except in pages opened with
 * `?test&lite`: automated checks in software rendering use a smaller shadow
 * map and pixel ratio 1, which keeps every rule they check the same while
 * making frames several times cheaper. `shadowMapSize` is the reference
 * drawing's map; the live viewport and exports draw the smaller map of the
 * same reach (`shortcutShadowMapSize`). `pixelRatio` is the live viewport's
 * highest: it follows the screen up to it (`livePixelRatio`).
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
 * The live viewport's pixel ratio: the screen's own, at most the quality's. On a 1x screen,
 * drawing four times the pixels would show nothing more.
 */
export function livePixelRatio(
  screenRatio: number | undefined = globalThis.devicePixelRatio,
): number {
  const ratio = Number.isFinite(screenRatio) && screenRatio! > 0 ? screenRatio! : 1;
  return Math.min(renderQuality().pixelRatio, ratio);
}

/** The shadow map's side in the reference drawing. */
export function referenceShadowMapSize(): number {
  return renderQuality().shadowMapSize;
}

/**
 * The shadow map's side in the live viewport and in exported frames. The studio
 * shadow is blurred over about a tenth of the map, so a quarter of the reference
 * side with the blur's reach kept in scene units gives the same soft shadow for
 * a sixteenth of the work.
 */
export function shortcutShadowMapSize(referenceSize: number): number {
  return Math.max(256, Math.min(referenceSize, 512));
}

/** The shadow blur's radius for a map side: 100 texels of a 2048 map, the same reach at any side. */
export function shadowBlurRadius(mapSize: number): number {
  return (100 * mapSize) / 2048;
}
