/**
 * Runs in the browser page of the environment tests: draws a scene lit only by the studio's
 * environment, pre-filtered in the page or read from its baked file.
 */
import {
  Mesh,
  MeshStandardMaterial,
  NeutralToneMapping,
  PerspectiveCamera,
  Scene,
  SphereGeometry,
  WebGLRenderer,
} from "three";
import {
  BAKED_ENVIRONMENT_PATH,
  decodeBakedEnvironment,
  encodeBakedEnvironment,
} from "../render/bakedEnvironment";
import {
  bakeStudioEnvironment,
  studioEnvironmentMap,
  type StudioEnvironmentMap,
} from "../render/environmentMap";

export type Lighting = "round-trip" | "shipped" | "none";

const W = 96;
const H = 48;

function decoded(bytes: Uint8Array) {
  const env = decodeBakedEnvironment(bytes);
  if (typeof env === "string") throw new Error(env);
  return env;
}

/**
 * A mirror sphere and a rough one (each reads different levels of the pre-filtered layout),
 * drawn with each lighting; returns each one's largest channel difference from the studio
 * pre-filtered in this page.
 */
export async function largestDifferences(lightings: Lighting[]): Promise<number[]> {
  const gl = new WebGLRenderer({ canvas: document.createElement("canvas") });
  gl.setSize(W, H, false);
  gl.toneMapping = NeutralToneMapping;
  const scene = new Scene();
  for (const [x, roughness] of [
    [-1.1, 0],
    [1.1, 0.45],
  ]) {
    const ball = new Mesh(
      new SphereGeometry(1, 48, 24),
      new MeshStandardMaterial({ metalness: 1, roughness }),
    );
    ball.position.x = x;
    scene.add(ball);
  }
  const camera = new PerspectiveCamera(40, W / H, 0.1, 20);
  camera.position.set(0, 0.6, 4.2);
  camera.lookAt(0, 0, 0);

  const draw = (map: StudioEnvironmentMap | null) => {
    scene.environment = map?.texture ?? null;
    gl.render(scene, camera);
    const px = new Uint8Array(W * H * 4);
    const ctx = gl.getContext();
    ctx.readPixels(0, 0, W, H, ctx.RGBA, ctx.UNSIGNED_BYTE, px);
    map?.dispose();
    return px;
  };
  const sources: Record<Lighting, () => Promise<StudioEnvironmentMap | null>> = {
    "round-trip": async () =>
      studioEnvironmentMap(gl, decoded(encodeBakedEnvironment(bakeStudioEnvironment(gl)))),
    shipped: async () => {
      const response = await fetch(BAKED_ENVIRONMENT_PATH);
      return studioEnvironmentMap(gl, decoded(new Uint8Array(await response.arrayBuffer())));
    },
    none: async () => null,
  };

  const reference = draw(studioEnvironmentMap(gl, null));
  const out: number[] = [];
  for (const lighting of lightings) {
    const px = draw(await sources[lighting]());
    let max = 0;
    for (let i = 0; i < px.length; i++) max = Math.max(max, Math.abs(px[i] - reference[i]));
    out.push(max);
  }
  gl.dispose();
  return out;
}
