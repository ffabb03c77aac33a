/**
 * The project document: every record the editor edits, saves and exports, with the
 * factories that make new ones. Records are plain, JSON-serialisable data and are never
 * changed in place once published; an edit yields a new project sharing untouched records.
 */
import type { Track } from "./animationTypes";
import { getDeviceModel, DEFAULT_MODEL_ID, type DeviceModel } from "./catalog";
import { translate } from "./i18n";
import { newId } from "./ids";

export type { BezierPoints, Easing, EasingKind, Keyframe, TargetId, Track } from "./animationTypes";

/** [x, y, z] in scene units (centimetres). */
export type Vec3 = [number, number, number];
/** Euler angles [x, y, z] in degrees, applied in the order X, Y, Z. */
export type EulerDegrees = [number, number, number];
/** "#" followed by six hexadecimal digits. */
export type HexColor = string;

export type ProjectMode = "movie" | "image";

export interface DepthOfField {
  enabled: boolean;
  focusDistance: number;
  aperture: number;
  focalLength: number;
}

export interface MotionBlur {
  enabled: boolean;
  shutterAngle: number;
}

export interface Camera {
  position: Vec3;
  rotation: EulerDegrees;
  /** Vertical field of view in degrees. */
  fov: number;
  dof: DepthOfField;
  motionBlur: MotionBlur;
}

export interface Light {
  id: string;
  name: string;
  color: HexColor;
  /** Degrees around the vertical axis. */
  azimuth: number;
  /** Degrees above the horizon. */
  elevation: number;
  intensity: number;
  size: number;
}

export interface Environment {
  hdri: string;
  intensity: number;
  /** Radians: the one angle of the project not kept in degrees. */
  rotation: number;
}

export interface TransparentBackground {
  type: "transparent";
}
export interface ColorBackground {
  type: "color";
  color: HexColor;
}
export interface GradientBackground {
  type: "gradient";
  from: HexColor;
  to: HexColor;
  /** Degrees, 0–360. */
  angle: number;
}
export interface ImageBackground {
  type: "image";
  /** A data URL, or "" before a picture is chosen. */
  src: string;
  /** 0–100. */
  blur: number;
}
export type Background =
  TransparentBackground | ColorBackground | GradientBackground | ImageBackground;
export type BackgroundType = Background["type"];

export interface NoMedia {
  type: "none";
}
export interface ImageMedia {
  type: "image";
  /** Data URL of the picture, already cropped to the screen. */
  src: string;
  width: number;
  height: number;
}
export interface SiteMedia {
  type: "site";
  url: string;
  /** Data URL of the recorded video. */
  video: string;
  width: number;
  height: number;
  /** Seconds. */
  duration: number;
}
export type ScreenMedia = NoMedia | ImageMedia | SiteMedia;
/** The cover screen shows nothing of its own or a still picture. */
export type CoverMedia = NoMedia | ImageMedia;

export type Orientation = "portrait" | "landscape";
export type ShadowKind = "soft" | "hard" | "none";

export interface Device {
  id: string;
  modelId: string;
  name: string;
  orientation: Orientation;
  position: Vec3;
  rotation: EulerDegrees;
  scale: number;
  color: HexColor;
  clay: boolean;
  clayColor: HexColor;
  shadow: ShadowKind;
  glassReflections: boolean;
  /** 0–1. */
  opacity: number;
  media: ScreenMedia;
  coverMedia?: CoverMedia;
  /** 0–1: position in a site recording as a fraction of its length. */
  siteTime: number;
  /** 0–1: 1 fully open, 0 closed. */
  lidOpen: number;
  visible: boolean;
  /**
   * Locked: the viewport neither selects nor moves the device; the panels still edit it.
   * Only written when set, so files without it (all older ones) read as unlocked.
   */
  locked?: boolean;
}

export interface Project {
  id: string;
  name: string;
  mode: ProjectMode;
  aspectRatio: string;
  outputWidth: number;
  outputHeight: number;
  fps: number;
  /** Seconds. */
  duration: number;
  loop: boolean;
  background: Background;
  environment: Environment;
  camera: Camera;
  lights: Light[];
  devices: Device[];
  tracks: Track[];
}

/* ------------------------------------------------------------------ frame formats */

export interface FrameFormat {
  key: string;
  width: number;
  height: number;
  /** pt-BR label, translated on display. */
  label: string;
  /** pt-BR group name, translated on display. */
  group: string;
}

/** Output frame formats, in the order the pickers list them. */
export const frameFormats: readonly FrameFormat[] = [
  { key: "16:9", width: 1920, height: 1080, label: "Tela 16:9", group: "Tela" },
  { key: "4:3", width: 1440, height: 1080, label: "Tela 4:3", group: "Tela" },
  { key: "21:9", width: 2560, height: 1080, label: "Cinema 21:9", group: "Tela" },
  { key: "1:1", width: 1080, height: 1080, label: "Quadrado", group: "Social" },
  { key: "9:16", width: 1080, height: 1920, label: "Story", group: "Social" },
  { key: "3:4", width: 1080, height: 1440, label: "Retrato 3:4", group: "Social" },
];

/** Groups of the frame format pickers, in order. */
export const frameFormatGroups: readonly string[] = ["Tela", "Social"];

/** The aspect key that leaves the output size as the user set it. */
export const CUSTOM_ASPECT = "custom";

/** Output size a frame format key sets; undefined for "custom" and unknown keys. */
export function frameFormatSize(key: string): { width: number; height: number } | undefined {
  const format = frameFormats.find((f) => f.key === key);
  return format && { width: format.width, height: format.height };
}

/* ------------------------------------------------------------------ defaults */

export const DEFAULT_CAMERA_DISTANCE = 38;
export const DEFAULT_CLAY_COLOR = "#E8E6E1";

export function createDefaultCamera(): Camera {
  return {
    position: [0, 0, DEFAULT_CAMERA_DISTANCE],
    rotation: [0, 0, 0],
    fov: 35,
    dof: { enabled: false, focusDistance: 25, aperture: 2.8, focalLength: 50 },
    motionBlur: { enabled: false, shutterAngle: 0.5 },
  };
}

export function createDefaultEnvironment(): Environment {
  return { hdri: "studio", intensity: 2.2, rotation: 0 };
}

/** Directions of the default lights, by n modulo 4. */
const lightDirections: ReadonlyArray<readonly [azimuth: number, elevation: number]> = [
  [22, 68],
  [-55, 25],
  [165, 40],
  [90, 10],
];

/** The n-th default light (n from 0): the first is the main light, the others fill lights. */
export function createLight(n: number, id: string = newId()): Light {
  const [azimuth, elevation] = lightDirections[((n % 4) + 4) % 4];
  return {
    id,
    name: `Luz ${n + 1}`,
    color: "#FFFFFF",
    azimuth,
    elevation,
    intensity: n === 0 ? 1 : 0.45,
    size: 1,
  };
}

/** A device of the given model with every default; callers replace `scale` with `fitScale`. */
export function createDevice(modelId: string = DEFAULT_MODEL_ID): Device {
  const model = getDeviceModel(modelId);
  return {
    id: newId(),
    modelId: model.id,
    name: model.name,
    orientation: "portrait",
    position: [0, 0, 0],
    rotation: [0, 0, 0],
    scale: 1,
    color: model.colors[0].hex,
    clay: false,
    clayColor: DEFAULT_CLAY_COLOR,
    shadow: "soft",
    glassReflections: true,
    opacity: 1,
    media: { type: "none" },
    siteTime: 0,
    lidOpen: 1,
    visible: true,
  };
}

/**
 * A new project: 16:9 full HD at 60 frames per second, two seconds long, one light and one
 * device sized to the frame. The name is translated now and stays as made.
 */
export function createDefaultProject(modelId?: string): Project {
  const camera = createDefaultCamera();
  const device = createDevice(modelId ?? DEFAULT_MODEL_ID);
  device.scale = fitScale(getDeviceModel(device.modelId), device.position, camera, 1920 / 1080);
  return {
    id: newId(),
    name: translate("Sem título"),
    mode: "movie",
    aspectRatio: "16:9",
    outputWidth: 1920,
    outputHeight: 1080,
    fps: 60,
    duration: 2,
    loop: true,
    background: { type: "transparent" },
    environment: createDefaultEnvironment(),
    camera,
    lights: [createLight(0)],
    devices: [device],
    tracks: [],
  };
}

/**
 * Largest scale, at most 1, at which the device body covers no more than 80 % of the
 * frame's width and height seen from the camera. Landscape is not taken into account.
 */
export function fitScale(
  model: Pick<DeviceModel, "body">,
  position: readonly number[],
  camera: Pick<Camera, "position" | "fov">,
  frameAspect: number,
): number {
  const d = Math.hypot(
    camera.position[0] - position[0],
    camera.position[1] - position[1],
    camera.position[2] - position[2],
  );
  if (!(d > 0)) return 1;
  const h = 2 * d * Math.tan((camera.fov * Math.PI) / 180 / 2);
  const w = h * frameAspect;
  const k = Math.min(
    (0.8 * w) / Math.max(model.body.width, 0.01),
    (0.8 * h) / Math.max(model.body.height, 0.01),
  );
  return Math.min(1, k);
}

/* ------------------------------------------------------------------ backgrounds */

/**
 * The background the panel switches to when the user picks another kind. Choosing the
 * image kind again keeps the blur of a background that already was an image.
 */
export function backgroundOfType(type: BackgroundType, previous?: Background): Background {
  switch (type) {
    case "transparent":
      return { type: "transparent" };
    case "color":
      return { type: "color", color: "#1c1c1e" };
    case "gradient":
      return { type: "gradient", from: "#4c6ef5", to: "#c084fc", angle: 135 };
    case "image":
      return { type: "image", src: "", blur: previous?.type === "image" ? previous.blur : 0 };
  }
}
