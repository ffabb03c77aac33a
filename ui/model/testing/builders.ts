/** The one builder of projects and their records for tests; no catalog, ids or shell needed. */
import type { Easing, Keyframe, Track } from "../animationTypes";
import type { Device, Light, Project } from "../project";

let counter = 0;
const id = (prefix: string) => `${prefix}-${++counter}`;

export function key(t: number, value: number, easing: Easing = { kind: "linear" }): Keyframe {
  return { id: id("k"), t, value, easing };
}

export function track(
  targetId: string,
  property: string,
  keyframes: Keyframe[],
  enabled = true,
): Track {
  return { id: id("tr"), targetId, property, keyframes, enabled };
}

export function device(overrides: Partial<Device> = {}): Device {
  return {
    id: id("dev"),
    modelId: "iphone-17-pro",
    name: "iPhone 17 Pro",
    orientation: "portrait",
    position: [0, 0, 0],
    rotation: [0, 0, 0],
    scale: 1,
    color: "#FF8A3D",
    clay: false,
    clayColor: "#E8E6E1",
    shadow: "soft",
    glassReflections: true,
    opacity: 1,
    media: { type: "none" },
    siteTime: 0,
    lidOpen: 1,
    visible: true,
    ...overrides,
  };
}

export function light(overrides: Partial<Light> = {}): Light {
  return {
    id: id("light"),
    name: "Luz 1",
    color: "#FFFFFF",
    azimuth: 22,
    elevation: 68,
    intensity: 1,
    size: 1,
    ...overrides,
  };
}

export function project(overrides: Partial<Project> = {}): Project {
  return {
    id: id("project"),
    name: "Sem título",
    mode: "movie",
    aspectRatio: "16:9",
    outputWidth: 1920,
    outputHeight: 1080,
    fps: 60,
    duration: 2,
    loop: true,
    background: { type: "transparent" },
    environment: { hdri: "studio", intensity: 2.2, rotation: 0 },
    camera: {
      position: [0, 0, 38],
      rotation: [0, 0, 0],
      fov: 35,
      dof: { enabled: false, focusDistance: 25, aperture: 2.8, focalLength: 50 },
      motionBlur: { enabled: false, shutterAngle: 0.5 },
    },
    lights: [light()],
    devices: [device()],
    tracks: [],
    ...overrides,
  };
}
