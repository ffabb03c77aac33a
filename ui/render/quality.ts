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
