/** A small but complete project for the files tests. */
import type { Project } from "../project";

export function sampleProject(name = "Demo"): Project {
  const lightId = "7d0c1c36-0d55-4b1c-9d9b-6f3c3c0e0a01";
  return {
    id: "2a9f0a43-2b8f-4d0f-9a51-0d2b6c1b8e11",
    name,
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
    lights: [
      {
        id: lightId,
        name: "Luz 1",
        color: "#FFFFFF",
        azimuth: 22,
        elevation: 68,
        intensity: 1,
        size: 1,
      },
    ],
    devices: [
      {
        id: "5b3e8e0e-7c8a-4d7e-8f1c-1f2e3d4c5b6a",
        modelId: "iphone-17-pro",
        name: "iPhone 17 Pro",
        orientation: "portrait",
        position: [0, 0, 0],
        rotation: [0, 0, 0],
        scale: 1,
        color: "#F5F5F0",
        clay: false,
        clayColor: "#E8E6E1",
        shadow: "soft",
        glassReflections: true,
        opacity: 1,
        media: { type: "none" },
        siteTime: 0,
        lidOpen: 1,
        visible: true,
      },
    ],
    tracks: [],
  };
}
