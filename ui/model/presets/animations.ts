/**
 * Animation presets: short camera moves given as a few orbit key poses, optionally with a device
 * move. They become ordinary tracks (see build.ts) that the user edits like any other.
 */
import type { EasingKind } from "../animationTypes";
import type { EulerDegrees, Vec3 } from "../project";

export interface PresetCameraKey {
  /** Fraction 0–1 of the duration. */
  t: number;
  /** Degrees. */
  yaw: number;
  /** Degrees. */
  pitch: number;
  distance: number;
  /** Degrees; 35 when absent. */
  fov?: number;
  /** Shape of the segment starting here; "easeInOut" when absent. */
  easing?: EasingKind;
}

/** Absolute device values at a fraction of the duration. */
export interface PresetDeviceKey {
  t: number;
  position?: Vec3;
  rotation?: EulerDegrees;
  scale?: number;
  easing?: EasingKind;
}

export interface AnimPreset {
  id: string;
  /** pt-BR, translated on display. */
  name: string;
  /** Seconds. */
  duracao: number;
  camera: PresetCameraKey[];
  aparelho?: PresetDeviceKey[];
}

/** Field of view of a camera key that names none. */
export const PRESET_DEFAULT_FOV = 35;

const cam = (
  t: number,
  yaw: number,
  pitch: number,
  distance: number,
  fov: number,
  easing?: EasingKind,
): PresetCameraKey =>
  easing ? { t, yaw, pitch, distance, fov, easing } : { t, yaw, pitch, distance, fov };

const turn = (t: number, rotation: EulerDegrees, easing?: EasingKind): PresetDeviceKey =>
  easing ? { t, rotation, easing } : { t, rotation };

export const animPresets: readonly AnimPreset[] = [
  {
    id: "close-girando",
    name: "Close girando",
    duracao: 3,
    camera: [cam(0, -18, 14, 17, 28, "easeInOut"), cam(1, 14, 6, 19, 28)],
    aparelho: [turn(0, [4, -14, -8], "easeInOut"), turn(1, [0, 10, 4])],
  },
  {
    id: "revelar-de-baixo",
    name: "Revelar de baixo",
    duracao: 3,
    camera: [cam(0, 20, -26, 16, 30, "easeOut"), cam(1, 6, -4, 30, 30)],
    aparelho: [turn(0, [0, -16, 6], "easeOut"), turn(1, [0, -4, 0])],
  },
  {
    id: "de-perfil",
    name: "Abrir de perfil",
    duracao: 2.6,
    camera: [cam(0, 0, 4, 30, 32, "easeInOut"), cam(1, 0, 4, 38, 32)],
    aparelho: [turn(0, [0, 88, 0], "easeInOut"), turn(1, [0, 0, 0])],
  },
  {
    id: "chegando-de-longe",
    name: "Chegando de longe",
    duracao: 3,
    camera: [cam(0, -8, 8, 120, 30, "easeOut"), cam(1, -8, 6, 34, 30)],
  },
  {
    id: "atravessar",
    name: "Atravessar o quadro",
    duracao: 3,
    camera: [cam(0, 0, 4, 26, 34, "easeInOut"), cam(1, 0, 4, 26, 34)],
    aparelho: [
      { t: 0, position: [16, 0, 0], rotation: [0, -30, 0], easing: "easeInOut" },
      { t: 1, position: [-16, 0, 0], rotation: [0, 30, 0] },
    ],
  },
  {
    id: "tombando",
    name: "Tombando em pé",
    duracao: 3.4,
    camera: [
      cam(0, 24, 42, 34, 32, "easeInOut"),
      cam(0.55, 14, 24, 34, 32, "easeInOut"),
      cam(1, 0, 6, 36, 32),
    ],
    aparelho: [
      turn(0, [-72, -18, 0], "easeInOut"),
      turn(0.55, [-38, -8, 0], "easeInOut"),
      turn(1, [0, 0, 0]),
    ],
  },
  {
    id: "afastar-do-topo",
    name: "Afastar do topo",
    duracao: 3,
    camera: [cam(0, -6, 26, 14, 30, "easeOut"), cam(1, -2, 6, 40, 30)],
  },
  {
    id: "balanco",
    name: "Balanço",
    duracao: 3,
    camera: [cam(0, -14, 10, 22, 30, "easeInOut"), cam(1, 10, 10, 22, 30)],
    aparelho: [turn(0, [0, -10, -14], "easeInOut"), turn(1, [0, 8, 10])],
  },
  {
    id: "aproximar-no-topo",
    name: "Aproximar no topo",
    duracao: 3,
    camera: [cam(0, 12, 8, 44, 30, "easeInOut"), cam(1, -4, 22, 15, 30)],
    aparelho: [turn(0, [0, 14, 0], "easeInOut"), turn(1, [0, 0, 0])],
  },
  {
    id: "varrer-lateral",
    name: "Varrer de lado",
    duracao: 3.2,
    camera: [cam(0, -52, 10, 24, 30, "easeInOut"), cam(1, 48, 10, 24, 30)],
  },
  {
    id: "subir",
    name: "Subindo",
    duracao: 3,
    camera: [cam(0, 0, 6, 38, 32, "easeOut"), cam(1, 0, 6, 38, 32)],
    aparelho: [
      { t: 0, position: [0, -26, 0], rotation: [0, -24, 0], easing: "easeOut" },
      { t: 1, position: [0, 0, 0], rotation: [0, 0, 0] },
    ],
  },
];

export function findAnimPreset(id: string): AnimPreset | undefined {
  return animPresets.find((p) => p.id === id);
}

/** Preview strip of a preset: 24 frames side by side. */
/** Frames in a preset's preview strip. */
export const PREVIEW_FRAMES = 24;

/** Where the preset's keys put the device at time `t` (0 … 1), eased linearly between keys. */
function devicePositionAt(keys: readonly PresetDeviceKey[], t: number): Vec3 {
  const placed = keys.filter((k) => k.position);
  if (placed.length === 0) return [0, 0, 0];
  const after = placed.findIndex((k) => k.t >= t);
  if (after <= 0) return placed[after === 0 ? 0 : placed.length - 1].position!;
  const [a, b] = [placed[after - 1], placed[after]];
  const f = (t - a.t) / Math.max(b.t - a.t, 1e-9);
  return a.position!.map((v, i) => v + (b.position![i] - v) * f) as Vec3;
}

/**
 * The frame of the preview strip shown still: the one where the device is nearest its place in
 * the frame. A preset that brings the device in from outside would otherwise show an empty
 * picture until it plays.
 */
export function presetStillFrame(preset: AnimPreset): number {
  const keys = preset.aparelho ?? [];
  let best = 0;
  let nearest = Infinity;
  for (let frame = 0; frame < PREVIEW_FRAMES; frame++) {
    const distance = Math.hypot(...devicePositionAt(keys, frame / (PREVIEW_FRAMES - 1)));
    if (distance < nearest - 1e-9) [best, nearest] = [frame, distance];
  }
  return best;
}

export function presetPreviewUrl(id: string): string {
  return `/preset-previews/${id}.webp`;
}
