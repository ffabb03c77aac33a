/** A small but complete project for the files tests. */
import { MAX_DURATION, type Project } from "../project";
import { device, light, project } from "../testing/builders";

export function sampleProject(name = "Demo"): Project {
  return project({
    id: "2a9f0a43-2b8f-4d0f-9a51-0d2b6c1b8e11",
    name,
    lights: [light({ id: "7d0c1c36-0d55-4b1c-9d9b-6f3c3c0e0a01" })],
    devices: [device({ id: "5b3e8e0e-7c8a-4d7e-8f1c-1f2e3d4c5b6a", color: "#F5F5F0" })],
  });
}

export interface DamagedFile {
  name: string;
  text: string;
  /** Fields the opened project must have; null when the file is refused. */
  opens: Record<string, unknown> | null;
}

type Json = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any

/** Stands for a number too large for a double: the file text holds 1e999 there. */
const HUGE = "__HUGE__";

/** The sample project animated on the camera, its device and its light. */
function animatedSample(): Json {
  const p = sampleProject() as unknown as Json;
  const keys = (a: number, b: number) => [
    { id: "k0", t: 0, value: a, easing: { kind: "easeInOut" } },
    { id: "k1", t: 1, value: b, easing: { kind: "linear" } },
  ];
  const track = (targetId: string, property: string, a: number, b: number) => ({
    id: `${targetId}.${property}`,
    targetId,
    property,
    keyframes: keys(a, b),
    enabled: true,
  });
  p.tracks = [
    track("camera", "fov", 35, 50),
    track(p.devices[0].id, "position.0", 0, 2),
    track(`light:${p.lights[0].id}`, "azimuth", 22, 60),
  ];
  return p;
}

function damaged(name: string, damage: (p: Json) => void, opens: DamagedFile["opens"]) {
  const project = animatedSample();
  damage(project);
  const text = JSON.stringify({ format: "pravelin", version: 4, project }).replaceAll(
    `"${HUGE}"`,
    "1e999",
  );
  return { name, text, opens };
}

const fovKeys = (p: Json) => p.tracks[0].keyframes;

/** Files damaged one way each: every one either opens into a project that evaluates or is refused. */
export function damagedFiles(): DamagedFile[] {
  // Lists match element by element and in full, so the other tracks and keys match as {}.
  const fov = (...keyframes: object[]) => ({
    tracks: [{ keyframes: [...keyframes, {}].slice(0, 2) }, {}, {}],
  });
  const linear = { kind: "linear" };
  return [
    damaged("a key without easing", (p) => delete fovKeys(p)[0].easing, fov({ easing: linear })),
    damaged(
      "a key whose easing is null",
      (p) => (fovKeys(p)[0].easing = null),
      fov({ easing: linear }),
    ),
    damaged(
      "an easing without a kind",
      (p) => (fovKeys(p)[0].easing = {}),
      fov({ easing: linear }),
    ),
    damaged(
      "an easing given by its name",
      (p) => (fovKeys(p)[0].easing = "hold"),
      fov({ easing: { kind: "hold" } }),
    ),
    damaged(
      "an easing kind of a newer release",
      (p) => (fovKeys(p)[0].easing = { kind: "spring" }),
      fov({ easing: { kind: "spring" } }),
    ),
    damaged(
      "bezier handles out of reach",
      (p) => (fovKeys(p)[0].easing = { kind: "bezier", bezier: [0.2, HUGE, 0.3, 1] }),
      fov({ easing: { kind: "bezier" } }),
    ),
    damaged(
      "bezier handles cut short",
      (p) => (fovKeys(p)[0].easing = { kind: "bezier", bezier: [0.2] }),
      fov({ easing: { kind: "bezier" } }),
    ),
    damaged(
      "keys out of time order",
      (p) => fovKeys(p).reverse(),
      fov({ t: 0, value: 35 }, { t: 1, value: 50 }),
    ),
    damaged(
      "a key before 0",
      (p) => (fovKeys(p)[1].t = -2),
      fov({ t: 0, value: 35 }, { t: 0, value: 50 }),
    ),
    damaged(
      "keys without ids",
      (p) => fovKeys(p).forEach((k: Json) => delete k.id),
      fov({ t: 0 }, { t: 1 }),
    ),
    damaged("a key time out of reach", (p) => (fovKeys(p)[0].t = HUGE), null),
    damaged("a key value of null", (p) => (fovKeys(p)[0].value = null), null),
    damaged("no environment", (p) => delete p.environment, {
      environment: { hdri: "studio", intensity: 2.2, rotation: 0 },
    }),
    damaged("an environment of null", (p) => (p.environment = null), {
      environment: { hdri: "studio", intensity: 2.2, rotation: 0 },
    }),
    damaged(
      "environment fields out of reach",
      (p) => (p.environment = { hdri: 7, intensity: HUGE, rotation: 0.5 }),
      { environment: { hdri: "studio", intensity: 2.2, rotation: 0.5 } },
    ),
    damaged("a frame rate of null", (p) => (p.fps = null), { fps: 60 }),
    damaged("a frame rate of 0", (p) => (p.fps = 0), { fps: 60 }),
    damaged("a duration of 0", (p) => (p.duration = 0), { duration: 0.1 }),
    damaged("a duration shorter than the keys is kept", (p) => (p.duration = 0.5), {
      duration: 0.5,
    }),
    damaged("a duration out of reach", (p) => (p.duration = HUGE), null),
    // Longer than any movie the editor makes: the timeline and an export would take memory without bound.
    damaged("a duration of 1e300 s", (p) => (p.duration = 1e300), { duration: MAX_DURATION }),
    damaged("a duration of 1e7 s", (p) => (p.duration = 1e7), { duration: MAX_DURATION }),
    damaged(
      "a key ten years in",
      (p) => (fovKeys(p)[1].t = 3e8),
      fov({ t: 0 }, { t: MAX_DURATION }),
    ),
    damaged(
      "a light without direction",
      (p) => {
        delete p.lights[0].azimuth;
        p.lights[0].elevation = HUGE;
        p.lights[0].intensity = null;
      },
      { lights: [{ azimuth: 22, elevation: 68, intensity: 1, size: 1 }] },
    ),
    damaged("a light without id or name", (p) => (p.lights[0] = { azimuth: 10 }), {
      lights: [{ name: "Luz 1", color: "#FFFFFF", azimuth: 10, elevation: 68 }],
    }),
    damaged(
      "device fractions out of reach",
      (p) =>
        Object.assign(p.devices[0], {
          opacity: HUGE,
          lidOpen: null,
          siteTime: "x",
          visible: undefined,
        }),
      { devices: [{ opacity: 1, lidOpen: 1, siteTime: 0, visible: true }] },
    ),
    damaged(
      "device texts that are not texts",
      (p) =>
        Object.assign(p.devices[0], {
          color: 5,
          clayColor: null,
          name: 3,
          orientation: 1,
          shadow: 2,
        }),
      {
        devices: [
          {
            color: "#F77E2D",
            clayColor: "#E8E6E1",
            name: "iPhone 17 Pro",
            orientation: 1,
            shadow: 2,
          },
        ],
      },
    ),
    damaged(
      "a screen media kind of a newer release",
      (p) => (p.devices[0].media = { type: "hologram" }),
      { devices: [{ media: { type: "hologram" } }] },
    ),
    damaged(
      "a gradient with unreadable colours and angle",
      (p) => (p.background = { type: "gradient", from: 5, to: "zzz", angle: HUGE }),
      { background: { type: "gradient", from: "#000000", to: "#000000", angle: 0 } },
    ),
    damaged("a colour background without colour", (p) => (p.background = { type: "color" }), {
      background: { type: "color", color: "#000000" },
    }),
    damaged("an image background without picture", (p) => (p.background = { type: "image" }), {
      background: { type: "image", src: "", blur: 0 },
    }),
    damaged("a background kind of a newer release", (p) => (p.background = { type: "pattern" }), {
      background: { type: "pattern" },
    }),
    damaged(
      "a camera without depth of field or motion blur",
      (p) => {
        delete p.camera.dof;
        p.camera.motionBlur = { enabled: "yes", shutterAngle: HUGE };
      },
      {
        camera: {
          dof: { enabled: false, focusDistance: 25, aperture: 2.8, focalLength: 50 },
          motionBlur: { enabled: false, shutterAngle: 0.5 },
        },
      },
    ),
    damaged(
      "a picture size out of reach",
      (p) => (p.devices[0].media = { type: "image", src: "data:,", width: HUGE, height: 1 }),
      null,
    ),
  ];
}
