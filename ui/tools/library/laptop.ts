// Laptops: a base with the keyboard and trackpad, and a lid under the hinge
// node so the catalog's open and closed angles pose it.
import type { Node } from "@gltf-transform/core";
import type { DeviceModel } from "../../model/catalog";
import type { ModelBuilder } from "./gltf";
import { bodyMaterials, box, NEUTRAL, Parts, place, plate } from "./parts";
import { roundedSlab } from "./shapes";

interface LaptopFrame {
  baseDepth: number;
  baseThickness: number;
  lidLength: number;
  lidThickness: number;
  /** Lid rotation, in the lid's own frame, that makes hinge angle `fechado` lie flat on the base. */
  lidOffset: number;
}

/**
 * Sizes the parts so that, posed open, the model fills the catalog's box: the
 * height is the base plus the lid's upright extent, the depth the base plus
 * whatever the open lid leans back past the hinge.
 */
export function laptopFrame(m: DeviceModel): LaptopFrame {
  const { height: H, depth: D } = m.body;
  const hinge = m.hinge ?? { node: "Hinge", aberto: -100, fechado: 0 };
  const baseThickness = Math.max(0.5, Math.min(1.0, H * 0.035));
  const lidThickness = Math.max(0.35, baseThickness * 0.5);
  // The lid is modelled upright; turning it by +90° lays it face down on the keyboard.
  const lidOffset = 90 - hinge.fechado;
  const openTilt = ((hinge.aberto + lidOffset) * Math.PI) / 180; // from upright; negative leans back
  const lidLength = (H - baseThickness) / Math.max(Math.cos(openTilt), 0.2);
  const lean = Math.max(0, -Math.sin(openTilt)) * lidLength + lidThickness * Math.cos(openTilt);
  const baseDepth = Math.max(D - lean, D * 0.6);
  return { baseDepth, baseThickness, lidLength, lidThickness, lidOffset };
}

export function buildLaptop(b: ModelBuilder, root: Node, m: DeviceModel): void {
  const { width: W, cornerRadius: r } = m.body;
  const f = laptopFrame(m);
  const mats = bodyMaterials(m.colors[0].hex);
  const hingeInfo = m.hinge ?? { node: "Hinge", aberto: -100, fechado: 0 };
  const D = f.baseDepth;
  const tb = f.baseThickness;
  // The whole model sits with the front of the base towards +Z, centred.
  const zBack = -m.body.depth / 2 + (m.body.depth - D);
  const zFront = zBack + D;
  const zMid = (zBack + zFront) / 2;

  // Base: a slab lying flat.
  const base = new Parts();
  base.add(
    mats.body,
    place(roundedSlab(W, D, tb, r, Math.min(tb * 0.35, 0.25), 10), [0, tb / 2, zMid], [-90, 0, 0]),
  );
  // Keyboard well with keys, speaker-free deck, trackpad.
  const kw = W * 0.78;
  const kd = D * 0.42;
  const kz = zBack + D * 0.08 + kd / 2;
  base.add(NEUTRAL.deck, place(plate(kw, kd, 0.3), [0, tb + 0.003, kz], [-90, 0, 0]));
  const cols = 14;
  const rows = 6;
  const gapX = kw * 0.012;
  const keyW = (kw * 0.96 - gapX * (cols - 1)) / cols;
  const keyD = (kd * 0.94 - gapX * (rows - 1)) / rows;
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < cols; col++) {
      const x = -kw * 0.48 + keyW / 2 + col * (keyW + gapX);
      const z = kz - kd * 0.47 + keyD / 2 + row * (keyD + gapX);
      const height = row === 0 ? keyD * 0.55 : keyD;
      base.add(
        NEUTRAL.keys,
        place(box(keyW, 0.05, height), [x, tb + 0.03, z - (keyD - height) / 2]),
      );
    }
  }
  const tw = W * 0.42;
  const td = D * 0.36;
  base.add(
    { name: "Trackpad_colorable", color: m.colors[0].hex, metalness: 0.4, roughness: 0.35 },
    place(plate(tw, td, 0.5), [0, tb + 0.002, zFront - D * 0.06 - td / 2], [-90, 0, 0]),
  );
  // Rubber feet underneath.
  for (const [x, z] of [
    [-0.4, -0.4],
    [0.4, -0.4],
    [-0.4, 0.4],
    [0.4, 0.4],
  ]) {
    base.add(NEUTRAL.rubber, place(box(1.2, 0.08, 1.2), [x * W, -0.02, zMid + z * D]));
  }
  const baseNode = b.group("Base", root);
  base.emit(b, baseNode);

  // Lid, upright in its own frame: hinge at the origin, extending up +Y,
  // screen on the +Z face. The hinge node turns it about X.
  const L = f.lidLength;
  const tl = f.lidThickness;
  const hingeNode = b.group(
    hingeInfo.node,
    root,
    [0, tb, zBack + tl * 0.5],
    [hingeInfo.aberto, 0, 0],
  );
  const lidNode = b.group("Lid", hingeNode, [0, 0, 0], [f.lidOffset, 0, 0]);
  const lid = new Parts();
  lid.add(
    mats.body,
    place(roundedSlab(W, L, tl, r, Math.min(tl * 0.35, 0.15), 10), [0, L / 2, -tl / 2]),
  );
  const S = m.screenSize ?? { width: W - 2 * m.bezel, height: L - 2 * m.bezel };
  lid.add(
    NEUTRAL.bezel,
    place(plate(W - 0.12, L - 0.12, Math.max(r - 0.06, 0.05)), [0, L / 2, 0.004]),
  );
  // Screen centred across, its top one bezel below the lid's top edge.
  const screenY = L - m.bezel - S.height / 2;
  const screen = place(plate(S.width, S.height, 0.12, false, 6), [0, screenY, 0.008]);
  // A camera housing in the top bezel and the logo on the back.
  lid.add(NEUTRAL.lens, place(plate(0.3, 0.3, 0.15), [0, L - m.bezel / 2, 0.007]));
  lid.add(
    NEUTRAL.logo,
    place(plate(W * 0.08, W * 0.08, W * 0.03, true), [0, L * 0.55, -tl - 0.003]),
  );
  lid.emit(b, lidNode);
  b.mesh(m.screenMesh, lidNode, screen, b.material(NEUTRAL.screen));
}

/** A tablet floating over a keyboard: the same base, the tablet held at a fixed tilt. */
export function buildTabletOnKeyboard(b: ModelBuilder, root: Node, m: DeviceModel): void {
  const { width: W, height: H, depth: D, cornerRadius: r } = m.body;
  const mats = bodyMaterials(m.colors[0].hex);
  const S = m.screenSize ?? { width: W - 2 * m.bezel, height: H - 2 * m.bezel };
  const tabletH = S.height + 2 * m.bezel;
  const tabletT = 0.6;
  const tilt = (20 * Math.PI) / 180;
  const baseT = 0.6;
  // The tablet's top edge leans back to the rear of the box; the keyboard
  // reaches the front. Its lower edge floats above the keys.
  const pivotZ = -D / 2 + tabletH * Math.sin(tilt) + (tabletT / 2) * Math.cos(tilt);
  const pivotY = H - tabletH * Math.cos(tilt) - (tabletT / 2) * Math.sin(tilt);
  const baseD = D - 0.6;
  const base = new Parts();
  const zFront = D / 2;
  const zMid = zFront - baseD / 2;
  base.add(
    NEUTRAL.keys,
    place(roundedSlab(W, baseD, baseT, r, 0.2, 10), [0, baseT / 2, zMid], [-90, 0, 0]),
  );
  const keys = new Parts();
  const kw = W * 0.8;
  const cols = 13;
  const rows = 5;
  const keyW = (kw - 0.2 * (cols - 1)) / cols;
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < cols; col++) {
      keys.add(
        NEUTRAL.deck,
        place(box(keyW, 0.06, keyW), [
          -kw / 2 + keyW / 2 + col * (keyW + 0.2),
          baseT + 0.03,
          zMid - baseD * 0.32 + row * (keyW + 0.2),
        ]),
      );
    }
  }
  base.add(
    NEUTRAL.rubber,
    place(
      plate(W * 0.35, baseD * 0.22, 0.4),
      [0, baseT + 0.003, zFront - baseD * 0.15],
      [-90, 0, 0],
    ),
  );
  const baseNode = b.group("Keyboard", root);
  base.emit(b, baseNode);
  keys.emit(b, baseNode, "Key_");

  // The tablet, hinged at its lower edge and leaning back.
  const stand = b.group("Stand", root, [0, pivotY, pivotZ], [(-tilt * 180) / Math.PI, 0, 0]);
  const tablet = new Parts();
  tablet.add(mats.body, place(roundedSlab(W, tabletH, tabletT, r, 0.2, 10), [0, tabletH / 2, 0]));
  tablet.add(
    NEUTRAL.bezel,
    place(plate(W - 0.3, tabletH - 0.3, Math.max(r - 0.15, 0.1)), [
      0,
      tabletH / 2,
      tabletT / 2 + 0.004,
    ]),
  );
  // The folio's back panel behind the tablet.
  tablet.add(
    NEUTRAL.keys,
    place(plate(W, tabletH, r, true), [0, tabletH / 2, -tabletT / 2 - 0.01]),
  );
  tablet.emit(b, stand);
  const screen = place(plate(S.width, S.height, Math.max(r - m.bezel, 0.2), false, 10), [
    0,
    tabletH / 2,
    tabletT / 2 + 0.008,
  ]);
  b.mesh(m.screenMesh, stand, screen, b.material(NEUTRAL.screen));
}
