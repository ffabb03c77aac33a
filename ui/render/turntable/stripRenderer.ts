/**
 * Turntable strips: 24 views of one full turn of a model side by side in one PNG, drawn live
 * by one small offscreen renderer lit and tinted like the scene. Every strip is made once per
 * model and colour for the whole run; requests for one strip while it is being made share it.
 */
import {
  Box3,
  Color,
  DirectionalLight,
  Group,
  type Material,
  type Mesh,
  NeutralToneMapping,
  PerspectiveCamera,
  RectAreaLight,
  Scene,
  SRGBColorSpace,
  type Texture,
  TextureLoader,
  Vector3,
  WebGLRenderer,
  ClampToEdgeWrapping,
  type BufferGeometry,
} from "three";
import { factoryWallpaper, findDeviceModel, type DeviceModel } from "../../model/catalog";
import { ensureAreaLightTables } from "../scene/Lights";
import {
  environmentRotationFor,
  lightDistance,
  lightPosition,
  sceneRadius,
  softboxIntensity,
  softboxSize,
  type LightShape,
} from "../lights";
import { DeviceInstance, unlitScreenMaterial } from "../models/instance";
import { loadModel } from "../models/modelFiles";
import { studioEnvironmentMap } from "../environmentMap";
import { STRIP_FRAMES } from "./turntableFrame";

export const FRAME_SIZE = 176;
const FIELD_OF_VIEW = 26;
const FRAMING = 1.22;
const ENVIRONMENT_INTENSITY = 2.2;
const KEY_INTENSITY = 3.2;

/** The light every picture is made under. */
export const PREVIEW_LIGHT: LightShape & { color: string } = {
  color: "#FFFFFF",
  azimuth: 31,
  elevation: 50,
  intensity: 1,
  size: 1,
};

export const NO_BLOB = "tira sem blob";

interface StripRig {
  gl: WebGLRenderer;
  scene: Scene;
  camera: PerspectiveCamera;
  softbox: RectAreaLight;
  key: DirectionalLight;
  turn: Group;
}

let rig: StripRig | null = null;

/** The one offscreen renderer of every strip, made on first use. */
export function stripRig(): StripRig {
  if (rig) return rig;
  const canvas = document.createElement("canvas");
  const gl = new WebGLRenderer({
    canvas,
    alpha: true,
    antialias: true,
    preserveDrawingBuffer: true,
  });
  gl.setPixelRatio(1);
  gl.setSize(FRAME_SIZE, FRAME_SIZE, false);
  gl.setClearColor(0x000000, 0);
  gl.outputColorSpace = SRGBColorSpace;
  gl.toneMapping = NeutralToneMapping;
  gl.toneMappingExposure = 0.6;
  ensureAreaLightTables(gl);

  const scene = new Scene();
  scene.environment = studioEnvironmentMap(gl).texture;
  scene.environmentIntensity = ENVIRONMENT_INTENSITY;
  scene.environmentRotation.copy(environmentRotationFor(PREVIEW_LIGHT, 0));

  const color = new Color(PREVIEW_LIGHT.color);
  const softbox = new RectAreaLight(color, softboxIntensity(PREVIEW_LIGHT));
  const key = new DirectionalLight(color, KEY_INTENSITY);
  scene.add(softbox, key, key.target);
  const camera = new PerspectiveCamera(FIELD_OF_VIEW, 1, 0.1, 500);
  const turn = new Group();
  scene.add(turn);
  rig = { gl, scene, camera, softbox, key, turn };
  return rig;
}

/** Both lights at the preview light's place for a scene of one device of `body` at the origin. */
export function placeLights(r: StripRig, radius: number): void {
  const d = lightDistance(radius);
  const p = lightPosition(PREVIEW_LIGHT, d);
  r.key.position.copy(p);
  r.key.target.position.set(0, 0, 0);
  r.key.target.updateMatrixWorld();
  r.softbox.position.copy(p);
  r.softbox.width = r.softbox.height = softboxSize(PREVIEW_LIGHT, d);
  r.softbox.intensity = softboxIntensity(PREVIEW_LIGHT);
  r.softbox.lookAt(0, 0, 0);
  r.softbox.updateMatrixWorld();
}

/** Camera on +Z far enough that the body's largest extent fills the frame with a margin. */
export function placeCamera(camera: PerspectiveCamera, extent: number): void {
  const distance = (extent * FRAMING) / (2 * Math.tan((FIELD_OF_VIEW / 2) * (Math.PI / 180)));
  camera.position.set(0, 0, distance);
  camera.lookAt(0, 0, 0);
  camera.updateMatrixWorld();
}

// --------------------------------------------------------------------------- thumbnail models

interface ThumbnailModel {
  instance: DeviceInstance;
  /** The model as posed for the strip: turned so frame 0 shows the expected side. */
  holder: Group;
}

const thumbnails = new Map<string, Promise<ThumbnailModel>>();
/** Models turned half round for their strips: their front shows from frame 12 on. */
const turnedHalf = new Set<string>();

/**
 * The frame of a model's live strip that shows its front, once its strip has been prepared:
 * 12 when the model was turned half round, else 0.
 */
export function liveFrontFrame(entryId: string): number {
  return turnedHalf.has(entryId) ? STRIP_FRAMES / 2 : 0;
}

/** Whether the model's screen lies on its +Z side. */
function screenOnPlusZ(instance: DeviceInstance): boolean | null {
  if (!instance.screen) return null;
  const whole = new Box3().setFromObject(instance.root).getCenter(new Vector3());
  const screen = new Box3().setFromObject(instance.screen).getCenter(new Vector3());
  return screen.z > whole.z;
}

function thumbnailModel(entry: DeviceModel): Promise<ThumbnailModel> {
  let found = thumbnails.get(entry.id);
  if (!found) {
    found = loadModel(entry).then((gltf) => {
      const instance = new DeviceInstance(gltf, entry);
      const holder = new Group();
      holder.add(instance.root);
      const plusZ = screenOnPlusZ(instance);
      if (plusZ !== null && plusZ !== (entry.category === "laptop")) {
        holder.rotation.y = Math.PI;
        turnedHalf.add(entry.id);
      }
      return { instance, holder };
    });
    // A model that failed to load may load later (a download finished): forget the failure.
    found.catch(() => thumbnails.delete(entry.id));
    thumbnails.set(entry.id, found);
  }
  return found;
}

// --------------------------------------------------------------------------- wallpapers

const wallpapers = new Map<string, Promise<Texture>>();
const textureLoader = new TextureLoader();

export function wallpaperTexture(url: string): Promise<Texture | null> {
  let found = wallpapers.get(url);
  if (!found) {
    found = textureLoader.loadAsync(url).then((t) => {
      t.colorSpace = SRGBColorSpace;
      t.wrapS = t.wrapT = ClampToEdgeWrapping;
      return t;
    });
    found.catch(() => wallpapers.delete(url));
    wallpapers.set(url, found);
  }
  return found.catch(() => null);
}

// --------------------------------------------------------------------------- strips

const finished = new Map<string, string>();
const pending = new Map<string, Promise<string>>();
let renders = 0;

/** How many strips were actually drawn (not served from the cache) in this run. */
export function stripRenderCount(): number {
  return renders;
}

export function stripKey(entryId: string, color: string): string {
  return `${entryId}|${color.toLowerCase()}`;
}

/** Draws `frames` turns of whatever `turn` holds into one strip canvas. */
export function drawStrip(r: StripRig, frames = STRIP_FRAMES): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = FRAME_SIZE * frames;
  canvas.height = FRAME_SIZE;
  const ctx = canvas.getContext("2d")!;
  for (let f = 0; f < frames; f++) {
    r.turn.rotation.y = (f / frames) * Math.PI * 2;
    r.turn.updateMatrixWorld(true);
    r.gl.render(r.scene, r.camera);
    ctx.drawImage(r.gl.domElement, f * FRAME_SIZE, 0);
  }
  return canvas;
}

function toBlob(canvas: HTMLCanvasElement, type = "image/png", quality?: number): Promise<Blob> {
  return new Promise((done, fail) =>
    canvas.toBlob((b) => (b ? done(b) : fail(new Error(NO_BLOB))), type, quality),
  );
}

/** Turns and draws one model in one colour; the canvas of all 24 frames. */
export async function renderStripCanvas(
  entry: DeviceModel,
  color: string,
): Promise<HTMLCanvasElement> {
  const model = await thumbnailModel(entry);
  const url = factoryWallpaper(entry, color);
  const texture = url ? await wallpaperTexture(url) : null;
  // From here on nothing waits: two strips of one model never interleave their tints.
  const r = stripRig();
  const { instance, holder } = model;
  const radius = sceneRadius(
    [{ modelId: entry.id, position: [0, 0, 0], scale: 1 }],
    (id) => findDeviceModel(id)?.body,
  );
  placeLights(r, radius);
  const { width, height, depth } = entry.body;
  placeCamera(r.camera, Math.max(Math.hypot(width, depth), height));
  if (instance.reference) instance.setColor(color);

  const screen = instance.screen;
  let saved: { geometry: BufferGeometry; material: Material | Material[] } | null = null;
  let temporary: Material | null = null;
  if (texture && screen && instance.screenGeometry) {
    saved = { geometry: screen.geometry, material: screen.material };
    temporary = unlitScreenMaterial(texture);
    (screen as Mesh).geometry = instance.screenGeometry;
    (screen as Mesh).material = temporary;
  }
  r.turn.add(holder);
  try {
    return drawStrip(r);
  } finally {
    r.turn.remove(holder);
    r.turn.rotation.y = 0;
    if (saved && screen) {
      screen.geometry = saved.geometry;
      screen.material = saved.material;
    }
    temporary?.dispose();
  }
}

let queue: Promise<unknown> = Promise.resolve();

/** Lets the page draw a frame and handle its input (a hidden page only gets the timer). */
function pauseForPage(): Promise<void> {
  return new Promise((done) => {
    const timer = setTimeout(done, 100);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      setTimeout(done, 0);
    });
  });
}

/**
 * Strips are drawn one after another, with a pause for the page between two: a picker full of
 * thumbnails never holds up the pointer for longer than one strip takes.
 */
function inTurn<T>(job: () => Promise<T>): Promise<T> {
  const run = queue.then(pauseForPage).then(job);
  queue = run.catch(() => undefined);
  return run;
}

/** The URL of a PNG strip of `entry` in `color` (#RRGGBB), made at most once per run. */
export function renderTurntableStrip(entry: DeviceModel, color: string): Promise<string> {
  const key = stripKey(entry.id, color);
  const done = finished.get(key);
  if (done) return Promise.resolve(done);
  const running = pending.get(key);
  if (running) return running;
  const job = inTurn(async () => {
    renders++;
    const canvas = await renderStripCanvas(entry, color);
    const url = URL.createObjectURL(await toBlob(canvas));
    finished.set(key, url);
    return url;
  }).finally(() => pending.delete(key));
  pending.set(key, job);
  return job;
}

export { toBlob as canvasToBlob };
