// Desktop displays: a panel on a stand with a foot (or, for thin panels, just
// the framed panel).
import type { Node } from "@gltf-transform/core";
import type { DeviceModel } from "../../model/catalog";
import type { ModelBuilder } from "./gltf";
import { bodyMaterials, NEUTRAL, Parts, place, plate } from "./parts";
import { roundedSlab } from "./shapes";

export function buildDesktop(b: ModelBuilder, root: Node, m: DeviceModel): void {
  const { width: W, height: H, depth: D, cornerRadius: r } = m.body;
  const S = m.screenSize ?? { width: W - 2 * m.bezel, height: H - 2 * m.bezel };
  const mats = bodyMaterials(m.colors[0].hex);
  const parts = new Parts();
  const geom = b.group("Geom", root);
  const panelT = Math.min(1.2, Math.max(D * 0.08, 0.3));
  // A wall-hung panel (a few centimetres deep at most) has no stand.
  const hasStand = D > Math.max(panelT * 3, 4);
  // An all-in-one has a chin below the screen; a plain display does not.
  const chin = m.id === "imac-24" ? 0.2 * S.height : 0;
  const panelH = hasStand ? Math.min(S.height + 2 * m.bezel + chin, H * 0.9) : H;
  const panelZ = hasStand ? D / 2 - D * 0.3 : 0;
  const panelY = H / 2 - panelH / 2;
  const frontZ = panelZ + (hasStand ? panelT : D) / 2;

  const thickness = hasStand ? panelT : D;
  parts.add(
    mats.body,
    place(roundedSlab(W, panelH, thickness, r, Math.min(thickness * 0.3, 0.3), 10), [
      0,
      panelY,
      panelZ,
    ]),
  );
  const white = m.id === "imac-24";
  const glassH = panelH - chin - 0.1;
  parts.add(
    white ? NEUTRAL.whiteBezel : NEUTRAL.bezel,
    place(plate(W - 0.1, glassH, Math.max(r - 0.05, 0.05)), [0, panelY + chin / 2, frontZ + 0.005]),
  );
  const screenY = panelY + panelH / 2 - m.bezel - S.height / 2 - (white ? 0 : 0);
  const screenYc = chin > 0 ? screenY : panelY;
  const screen = place(plate(S.width, S.height, Math.min(0.3, r * 0.2), false, 6), [
    0,
    screenYc,
    frontZ + 0.01,
  ]);
  if (chin > 0) {
    parts.add(
      NEUTRAL.logo,
      place(plate(W * 0.03, W * 0.03, W * 0.015), [
        0,
        panelY - panelH / 2 + chin / 2,
        frontZ + 0.004,
      ]),
    );
  }

  if (hasStand) {
    const footT = 0.5;
    const footW = Math.min(W * 0.3, 20);
    const bottom = -H / 2;
    parts.add(
      mats.body,
      place(
        roundedSlab(footW, D, footT, Math.min(footW, D) * 0.08, 0.15, 8),
        [0, bottom + footT / 2, 0],
        [-90, 0, 0],
      ),
    );
    // The neck rises from the back of the foot to the middle of the panel's back.
    const neckTop = panelY;
    const neckBottom = bottom + footT;
    const neckZ0 = -D / 2 + D * 0.15;
    const neckZ1 = panelZ - panelT / 2 - 0.3;
    const len = Math.hypot(neckTop - neckBottom, neckZ1 - neckZ0);
    const angle = (Math.atan2(neckZ1 - neckZ0, neckTop - neckBottom) * 180) / Math.PI;
    parts.add(
      mats.body,
      place(
        roundedSlab(footW * 0.9, len, 0.6, 0.3, 0.15, 6),
        [0, (neckTop + neckBottom) / 2, (neckZ0 + neckZ1) / 2],
        [angle, 0, 0],
      ),
    );
  }
  parts.emit(b, geom);
  b.mesh(m.screenMesh, geom, screen, b.material(NEUTRAL.screen));
}
