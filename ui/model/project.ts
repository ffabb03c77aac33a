/**
 * The project document: every record the editor edits, saves and exports, with the
 * factories that make new ones. Records are plain, JSON-serialisable data and are never
 * changed in place once published; an edit yields a new project sharing untouched records.
 */
import type { Track } from "./animationTypes";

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
