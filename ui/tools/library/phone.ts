// Phones, tablets and flat frames: a bevelled slab with a front glass, the
// screen flush on it, the sensor cut-out just above the screen and a camera
// island at the back.
import type { Node } from "@gltf-transform/core";
import type { DeviceModel } from "../../model/catalog";
import type { ModelBuilder } from "./gltf";
import { bodyMaterials, box, disc, NEUTRAL, Parts, place, plate, puck, roundedSlab } from "./parts";
import { roundedSlab as slab } from "./shapes";

type FrontFeature = "island" | "notch" | "punch" | "punch-left" | "none";
type CameraLayout =
  | "plateau3"
  | "plateau1"
  | "pill2"
  | "pro3"
  | "diag2"
  | "vert2"
  | "row3"
  | "contour3"
  | "big3"
  | "oneplus"
  | "pixel"
  | "center1"
  | "single"
  | "tablet"
  | "none";

const FRONT: Record<string, FrontFeature> = {};
const CAMERA: Record<string, CameraLayout> = {};
function assign<T>(table: Record<string, T>, value: T, ids: string[]): void {
  for (const id of ids) table[id] = value;
}
assign(FRONT, "island", [
  "iphone-18-pro",
  "iphone-18-pro-max",
  "iphone-17-pro",
  "iphone-17",
  "iphone-air",
  "iphone-16",
  "iphone-16-plus",
  "iphone-16-pro",
  "iphone-16-pro-max",
  "iphone-15",
  "iphone-15-plus",
  "iphone-15-pro",
  "iphone-15-pro-max",
  "iphone-14-pro",
  "iphone-14-pro-max",
]);
assign(FRONT, "punch", ["galaxy-s25", "galaxy-s25-plus", "samsung-s21", "galaxy-note-20-ultra"]);
assign(FRONT, "punch-left", ["9-pro", "pixel-4a"]);
assign(FRONT, "none", ["s9", "iphone-8", "pro-max-notchless", "phone-display", "universal"]);
assign(CAMERA, "plateau3", ["iphone-18-pro", "iphone-18-pro-max", "iphone-17-pro"]);
assign(CAMERA, "plateau1", ["iphone-air"]);
assign(CAMERA, "pill2", ["iphone-16", "iphone-16-plus", "iphone-17"]);
assign(CAMERA, "pro3", [
  "iphone-16-pro",
  "iphone-16-pro-max",
  "iphone-15-pro",
  "iphone-15-pro-max",
  "iphone-14-pro",
  "iphone-14-pro-max",
  "iphone-13-pro-max",
  "iphone-12-pro",
  "iphone-12-pro-bezel-less",
  "iphone-11-pro",
  "pro-max-notchless",
]);
assign(CAMERA, "diag2", ["iphone-15", "iphone-15-plus", "iphone-13", "iphone-13-mini"]);
assign(CAMERA, "vert2", ["iphone12-2020"]);
assign(CAMERA, "row3", ["galaxy-s25", "galaxy-s25-plus"]);
assign(CAMERA, "contour3", ["samsung-s21"]);
assign(CAMERA, "big3", ["galaxy-note-20-ultra"]);
assign(CAMERA, "oneplus", ["9-pro"]);
assign(CAMERA, "pixel", ["pixel-4a"]);
assign(CAMERA, "center1", ["s9"]);
assign(CAMERA, "none", ["phone-display", "universal"]);

interface Lens {
  x: number;
  y: number;
  r: number;
}
interface Camera {
  island?: { x: number; y: number; w: number; h: number; r: number };
  lenses: Lens[];
  flash?: { x: number; y: number; r: number };
}

/** Camera layout in body units: x, y are centres measured from the body centre, seen from the back. */
function cameraFor(layout: CameraLayout, W: number, H: number): Camera {
  const top = H / 2;
  const left = -W / 2; // seen from the front; the back mirrors it, handled by the caller
  switch (layout) {
    case "plateau3": {
      const h = 0.34 * W;
      const y = top - 0.04 * W - h / 2;
      const s = 0.1 * W;
      return {
        island: { x: 0, y, w: W - 0.12 * W, h, r: 0.28 * h },
        lenses: [
          { x: left + 0.2 * W, y: y + 0.22 * h, r: s },
          { x: left + 0.2 * W, y: y - 0.22 * h, r: s },
          { x: left + 0.42 * W, y, r: s },
        ],
        flash: { x: W / 2 - 0.2 * W, y: y + 0.2 * h, r: 0.035 * W },
      };
    }
    case "plateau1": {
      const h = 0.24 * W;
      const y = top - 0.045 * W - h / 2;
      return {
        island: { x: 0, y, w: W - 0.1 * W, h, r: 0.5 * h },
        lenses: [{ x: left + 0.2 * W, y, r: 0.085 * W }],
        flash: { x: left + 0.38 * W, y, r: 0.03 * W },
      };
    }
    case "pill2": {
      const w = 0.2 * W;
      const h = 0.42 * W;
      const x = left + 0.06 * W + w / 2;
      const y = top - 0.06 * W - h / 2;
      return {
        island: { x, y, w, h, r: w / 2 },
        lenses: [
          { x, y: y + 0.24 * h, r: 0.075 * W },
          { x, y: y - 0.24 * h, r: 0.075 * W },
        ],
        flash: { x: x + 0.2 * W, y: y + 0.2 * h, r: 0.025 * W },
      };
    }
    case "pro3":
    case "diag2":
    case "vert2": {
      const size = (layout === "pro3" ? 0.45 : 0.38) * W;
      const x = left + 0.06 * W + size / 2;
      const y = top - 0.06 * W - size / 2;
      const r = (layout === "pro3" ? 0.105 : 0.095) * W;
      const d = 0.24 * size;
      const lenses =
        layout === "pro3"
          ? [
              { x: x - d, y: y + d, r },
              { x: x - d, y: y - d, r },
              { x: x + d, y, r },
            ]
          : layout === "diag2"
            ? [
                { x: x - d, y: y + d, r },
                { x: x + d, y: y - d, r },
              ]
            : [
                { x: x - d, y: y + d, r },
                { x: x - d, y: y - d, r },
              ];
      return {
        island: { x, y, w: size, h: size, r: 0.24 * size },
        lenses,
        flash: {
          x: x + d,
          y: y + (layout === "diag2" ? d : layout === "vert2" ? 0 : d * 1.3),
          r: 0.03 * W,
        },
      };
    }
    case "row3": {
      const x = left + 0.17 * W;
      const r = 0.085 * W;
      return {
        lenses: [0, 1, 2].map((i) => ({ x, y: top - 0.16 * W - i * 0.23 * W, r })),
        flash: { x: x + 0.16 * W, y: top - 0.16 * W, r: 0.025 * W },
      };
    }
    case "contour3":
    case "big3":
    case "oneplus": {
      const w = (layout === "big3" ? 0.36 : 0.3) * W;
      const h = (layout === "big3" ? 0.68 : 0.6) * W;
      const x = layout === "contour3" ? left + w / 2 : left + 0.06 * W + w / 2;
      const y = top - (layout === "contour3" ? 0 : 0.06 * W) - h / 2;
      const r = (layout === "big3" ? 0.1 : 0.085) * W;
      return {
        island: { x, y, w, h, r: layout === "contour3" ? 0.3 * w : 0.35 * w },
        lenses: [-0.3, 0, 0.3].map((k) => ({ x, y: y + k * h, r })),
        flash: { x: x + w / 2 + 0.06 * W, y: y + 0.3 * h, r: 0.025 * W },
      };
    }
    case "pixel": {
      const size = 0.27 * W;
      const x = left + 0.07 * W + size / 2;
      const y = top - 0.07 * W - size / 2;
      return {
        island: { x, y, w: size, h: size, r: 0.25 * size },
        lenses: [{ x: x - 0.18 * size, y: y + 0.18 * size, r: 0.09 * W }],
        flash: { x: x + 0.22 * size, y: y - 0.22 * size, r: 0.03 * W },
      };
    }
    case "center1": {
      const w = 0.26 * W;
      const h = 0.2 * W;
      const y = top - 0.14 * W - h / 2;
      return {
        island: { x: 0, y, w, h, r: 0.3 * h },
        lenses: [{ x: 0, y, r: 0.075 * W }],
        flash: { x: w / 2 + 0.06 * W, y, r: 0.025 * W },
      };
    }
    case "single":
    case "tablet": {
      const r = (layout === "tablet" ? 0.045 : 0.08) * W;
      const x = left + 0.1 * W;
      const y = top - 0.1 * W;
      return { lenses: [{ x, y, r }], flash: { x: x + 2.2 * r, y, r: 0.35 * r } };
    }
    case "none":
      return { lenses: [] };
  }
}

export function frontFeature(id: string, category: string): FrontFeature {
  if (category !== "phone") return "none";
  return FRONT[id] ?? "notch";
}

function cameraLayout(id: string, category: string): CameraLayout {
  if (category === "tablet") return "tablet";
  return CAMERA[id] ?? "single";
}

export function buildSlabDevice(b: ModelBuilder, root: Node, m: DeviceModel): void {
  const { width: W, height: H, depth: D, cornerRadius: r } = m.body;
  const S = m.screenSize ?? { width: W - 2 * m.bezel, height: H - 2 * m.bezel };
  const mats = bodyMaterials(m.colors[0].hex, m.id === "glass-phone");
  const parts = new Parts();
  const front = D / 2;
  const thin = D < 0.2;

  // The camera bump counts in the catalog's depth: the slab is what is left.
  const cam = cameraFor(cameraLayout(m.id, m.category), W, H);
  const islandT = cam.island ? Math.min(0.12, D * 0.12) + 0.02 : 0;
  const lensOut = Math.max(0, ...cam.lenses.map((l) => Math.min(0.1, l.r * 0.35)));
  const bump = thin ? 0 : Math.min(islandT + lensOut + 0.01, D * 0.3);
  const slabD = D - bump;
  const slabZ = bump / 2;

  // Body: a bevelled slab whose sides read as the metal frame.
  const bevel = thin
    ? Math.min(D * 0.2, 0.01)
    : Math.min(slabD * 0.25, Math.max(m.bezel * 0.7, 0.04), 0.25);
  parts.add(mats.body, place(slab(W, H, Math.max(slabD, 0.002), r, bevel, 10), [0, 0, slabZ]));

  // Front glass over the flat face, then the screen just above it.
  const faceW = W - 2 * bevel;
  const faceH = H - 2 * bevel;
  const gap = thin ? 0.0015 : 0.004;
  if (!thin && (S.width < faceW - 0.01 || S.height < faceH - 0.01)) {
    parts.add(
      NEUTRAL.bezel,
      place(plate(faceW, faceH, Math.max(r - bevel, 0.02)), [0, 0, front + gap]),
    );
  }
  const screenRadius = Math.max(r - Math.max(m.bezel, 0), 0.04) * (thin ? 1 : 0.92);
  const screenW = thin ? Math.min(S.width, W) : Math.min(S.width, faceW);
  const screenH = thin ? Math.min(S.height, H) : Math.min(S.height, faceH);
  const screenZ = front + 2 * gap;
  const screen = place(plate(screenW, screenH, screenRadius, false, 12), [0, 0, screenZ]);

  // Sensor cut-out: flat on the screen, a hair above it, so it covers the media.
  const overlayZ = screenZ + 0.01;
  const feature = frontFeature(m.id, m.category);
  const sensor = new Parts();
  const sw = screenW;
  const sh = screenH;
  if (feature === "island") {
    const w = 0.19 * sw;
    const h = 0.055 * sw;
    sensor.add(
      NEUTRAL.overlay,
      place(plate(w, h, h / 2), [0, sh / 2 - 0.016 * sh - h / 2, overlayZ]),
    );
  } else if (feature === "notch") {
    const w = (m.id.includes("13") ? 0.4 : 0.48) * sw;
    const h = 0.05 * sh;
    // It reaches a little past the screen's top edge, into the black glass.
    sensor.add(
      NEUTRAL.overlay,
      place(plate(w, h + 0.1, Math.min(0.22 * h, 0.2)), [0, sh / 2 - h / 2 + 0.05, overlayZ]),
    );
  } else if (feature === "punch" || feature === "punch-left") {
    const radius = 0.024 * sw;
    const x = feature === "punch" ? 0 : -sw / 2 + 0.09 * sw;
    sensor.add(NEUTRAL.overlay, place(disc(radius), [x, sh / 2 - 0.028 * sh, overlayZ]));
  }
  if (m.id === "iphone-8") {
    // The home button on the chin.
    const chin = (H - sh) / 4;
    parts.add(
      NEUTRAL.lensRing,
      place(disc(Math.min(0.55, chin * 0.45)), [0, -sh / 2 - chin, front + gap * 1.5]),
    );
    parts.add(
      NEUTRAL.lens,
      place(disc(Math.min(0.5, chin * 0.4)), [0, -sh / 2 - chin, front + gap * 1.7]),
    );
  }

  // The back: a satin plate with the camera island and lenses.
  const back = slabZ - slabD / 2;
  if (!thin) {
    parts.add(
      mats.back,
      place(plate(faceW, faceH, Math.max(r - bevel, 0.02), true), [0, 0, back - gap]),
    );
  }
  // Laid out as seen from the front; from the back the island sits on the other side.
  const mirror = (x: number) => -x;
  let lensBase = back - gap;
  if (cam.island) {
    const t = islandT;
    const isl = cam.island;
    const g = roundedSlab(isl.w, isl.h, t, isl.r, t * 0.45, 8);
    parts.add(mats.back, place(g, [mirror(isl.x), isl.y, back - t / 2 + 0.01]));
    lensBase = back - t + 0.01;
  }
  for (const lens of cam.lenses) {
    const x = mirror(lens.x);
    const out = Math.min(0.1, lens.r * 0.35);
    parts.add(NEUTRAL.lensRing, place(puck(lens.r, -out), [x, lens.y, lensBase + 0.002]));
    parts.add(NEUTRAL.lens, place(disc(lens.r * 0.78, true), [x, lens.y, lensBase - out - 0.002]));
    parts.add(NEUTRAL.glass, place(disc(lens.r * 0.92, true), [x, lens.y, lensBase - out - 0.006]));
  }
  if (cam.flash) {
    parts.add(
      NEUTRAL.flash,
      place(disc(cam.flash.r, true), [mirror(cam.flash.x), cam.flash.y, lensBase - 0.004]),
    );
  }

  // Buttons on the sides, in the body colour.
  if (!thin) {
    const bd = Math.max(D * 0.3, 0.12);
    const u = H / 15;
    const side = (x: number, y: number, len: number) =>
      parts.add(mats.body, place(box(0.08, len, bd), [x, y, slabZ]));
    if (m.category === "phone") {
      side(W / 2 + 0.02, H * 0.17, 1.5 * u);
      side(-W / 2 - 0.02, H * 0.24, 0.55 * u);
      side(-W / 2 - 0.02, H * 0.15, 0.9 * u);
      side(-W / 2 - 0.02, H * 0.07, 0.9 * u);
    } else {
      parts.add(mats.body, place(box(0.9 * u, 0.08, bd), [W / 2 - 0.15 * W, H / 2 + 0.02, slabZ]));
      side(W / 2 + 0.02, H * 0.36, 0.9 * u);
      side(W / 2 + 0.02, H * 0.3, 0.9 * u);
    }
  }

  const geom = b.group("Geom", root);
  parts.emit(b, geom);
  b.mesh(m.screenMesh, geom, screen, b.material(NEUTRAL.screen));
  sensor.emit(b, geom, "Front_");
}
