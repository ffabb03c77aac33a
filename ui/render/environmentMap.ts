import {
  CubeUVReflectionMapping,
  DataTexture,
  HalfFloatType,
  LinearFilter,
  LinearSRGBColorSpace,
  PMREMGenerator,
  RGBAFormat,
  type Texture,
  type WebGLRenderer,
} from "three";
import {
  BAKED_ENVIRONMENT_PATH,
  type BakedEnvironment,
  decodeBakedEnvironment,
} from "./bakedEnvironment";
import { disposeStudio, StudioEnvironment } from "./studio";

/** How much the studio is blurred before pre-filtering: softens its hard panel edges. */
const STUDIO_BLUR = 0.04;

let baked: BakedEnvironment | null = null;

/**
 * Fetches the environment shipped with the interface, so scenes skip pre-filtering the studio
 * (seconds on a software rasterizer). Without it (a damaged or missing file, a dev server
 * before the build) every renderer pre-filters the studio itself. Never rejects.
 */
export async function loadBakedEnvironment(): Promise<void> {
  try {
    const response = await fetch(BAKED_ENVIRONMENT_PATH);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const decoded = decodeBakedEnvironment(new Uint8Array(await response.arrayBuffer()));
    if (typeof decoded === "string") throw new Error(decoded);
    baked = decoded;
  } catch (error) {
    console.warn("[ambiente] o ambiente pré-filtrado não foi lido; cada cena o gera:", error);
  }
}

export type StudioEnvironmentMap = { texture: Texture; dispose(): void };

/** The studio's pre-filtered environment for `gl`: the shipped one if loaded, else made here. */
export function studioEnvironmentMap(
  gl: WebGLRenderer,
  shipped: BakedEnvironment | null = baked,
): StudioEnvironmentMap {
  if (!shipped) {
    const target = prefilterStudio(gl);
    return { texture: target.texture, dispose: () => target.dispose() };
  }
  const texture = new DataTexture(
    shipped.texels,
    shipped.width,
    shipped.height,
    RGBAFormat,
    HalfFloatType,
  );
  // The same sampling a pre-filtering target's texture has.
  texture.mapping = CubeUVReflectionMapping;
  texture.magFilter = LinearFilter;
  texture.minFilter = LinearFilter;
  texture.generateMipmaps = false;
  texture.colorSpace = LinearSRGBColorSpace;
  texture.name = "PMREM.cubeUv";
  texture.needsUpdate = true;
  return { texture, dispose: () => texture.dispose() };
}

function prefilterStudio(gl: WebGLRenderer) {
  const generator = new PMREMGenerator(gl);
  const studio = StudioEnvironment();
  const target = generator.fromScene(studio, STUDIO_BLUR);
  generator.dispose();
  disposeStudio(studio);
  return target;
}

/** Pre-filters the studio on `gl` and reads it back: what the build ships. */
export function bakeStudioEnvironment(gl: WebGLRenderer): BakedEnvironment {
  const target = prefilterStudio(gl);
  try {
    const { width, height } = target;
    const texels = new Uint16Array(width * height * 4);
    gl.readRenderTargetPixels(target, 0, 0, width, height, texels);
    return { width, height, texels };
  } finally {
    target.dispose();
  }
}
