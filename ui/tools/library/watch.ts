// Watches: a rounded case with the screen on its face, a crown and button on
// the side, and a band looping round behind it.
import type { Node } from "@gltf-transform/core";
import { ExtrudeGeometry } from "three";
import type { DeviceModel } from "../../model/catalog";
import type { ModelBuilder } from "./gltf";
import { bodyMaterials, box, NEUTRAL, Parts, place, plate, puck } from "./parts";
import { roundedRect, roundedSlab } from "./shapes";

export function buildWatch(b: ModelBuilder, root: Node, m: DeviceModel): void {
  const { width: W, height: H, depth: D } = m.body;
  const S = m.screenSize ?? { width: W - 2 * m.bezel, height: W * 1.2 };
  const mats = bodyMaterials(m.colors[0].hex);
  const caseH = Math.min(S.height + 2 * m.bezel, H * 0.7);
  const caseT = Math.min(D * 0.18, W * 0.3);
  // The crown sticks out of the case's right side; both fit in the width.
  const crownOut = caseT * 0.3;
  const caseW = W - crownOut;
  const cx = -crownOut / 2;
  const caseR = Math.max(m.body.cornerRadius, W * 0.22);
  const parts = new Parts();
  const zCase = D / 2 - caseT / 2;
  parts.add(
    mats.body,
    place(roundedSlab(caseW, caseH, caseT, caseR, caseT * 0.35, 12), [cx, 0, zCase]),
  );
  parts.add(
    NEUTRAL.bezel,
    place(plate(caseW - caseT * 0.6, caseH - caseT * 0.6, caseR * 0.85), [cx, 0, D / 2 + 0.003]),
  );
  const screenW = Math.min(S.width, caseW - caseT * 0.7);
  const screen = place(plate(screenW, S.height, Math.max(caseR - m.bezel, 0.1), false, 10), [
    cx,
    0,
    D / 2 + 0.006,
  ]);

  // Crown and side button on the right.
  const crownR = caseH * 0.1;
  const right = cx + caseW / 2;
  parts.add(
    mats.body,
    place(puck(crownR, crownOut, 24), [right - 0.005, caseH * 0.18, zCase], [0, 90, 0]),
  );
  parts.add(
    mats.body,
    place(box(0.1, caseH * 0.28, caseT * 0.3), [right + 0.03, -caseH * 0.15, zCase]),
  );
  // The sensor under the case.
  parts.add(
    NEUTRAL.lens,
    place(plate(caseW * 0.5, caseW * 0.5, caseW * 0.25, true), [cx, 0, zCase - caseT / 2 - 0.003]),
  );

  // The band: a closed loop in the YZ plane, as wide as most of the case,
  // passing through the case at the front (hidden inside it).
  const bandT = Math.max(0.15, caseT * 0.25);
  const loopD = D - caseT * 0.35;
  const outer = roundedRect(H, loopD, Math.min(H, loopD) * 0.45, 10);
  const inner = roundedRect(
    H - 2 * bandT,
    loopD - 2 * bandT,
    Math.max(Math.min(H, loopD) * 0.45 - bandT, 0.05),
    10,
  );
  outer.holes.push(inner);
  const bandW = caseW * 0.78;
  const band = new ExtrudeGeometry(outer, {
    depth: bandW,
    bevelEnabled: true,
    bevelThickness: 0.03,
    bevelSize: 0.03,
    bevelSegments: 2,
    curveSegments: 1,
  });
  band.translate(0, 0, -bandW / 2);
  // Shape X → model Y, shape Y → model Z, extrusion → model X.
  band.rotateY(Math.PI / 2);
  band.rotateX(Math.PI / 2);
  band.computeBoundingBox();
  const bb = band.boundingBox!;
  band.translate(cx - (bb.min.x + bb.max.x) / 2, -(bb.min.y + bb.max.y) / 2, -D / 2 - bb.min.z);
  parts.add(NEUTRAL.band, band);

  const geom = b.group("Geom", root);
  parts.emit(b, geom);
  b.mesh(m.screenMesh, geom, screen, b.material(NEUTRAL.screen));
}
