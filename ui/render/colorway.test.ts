import {
  BoxGeometry,
  Color,
  Mesh,
  MeshStandardMaterial,
  PlaneGeometry,
  SRGBColorSpace,
  Texture,
} from "three";
import { describe, expect, it } from "vitest";
import {
  applyDeviceColor,
  findScreenOverlays,
  hasToken,
  neutralizePixels,
  offerToColorway,
  prepareMaterial,
  pruneColorway,
  referenceColor,
  undoTint,
  type Colorway,
  type NeutralTexture,
} from "./colorway";

function mat(name: string, hex: string, map?: Texture) {
  const m = new MeshStandardMaterial({ color: new Color(hex) });
  m.name = name;
  if (map) m.map = map;
  return m;
}

const hsl = (c: Color) => c.getHSL({ h: 0, s: 0, l: 0 }, SRGBColorSpace);

describe("colour matching", () => {
  it("neutralises a saturated texture and a red device colour keeps its detail", () => {
    // A blue texture with two shades: the detail is the ratio between them.
    const px = new Uint8ClampedArray([40, 60, 200, 255, 20, 30, 100, 255, 255, 0, 0, 0]);
    const n = neutralizePixels(px)!;
    expect(n.mean[2]).toBeCloseTo(150 / 255, 6);
    expect(n.escala).toBeCloseTo(200 / 150, 6);
    expect([...n.pixels.slice(0, 3)]).toEqual([255, 255, 255]);
    expect(n.pixels[4]).toBe(128);
    expect(n.pixels[11]).toBe(0);
    expect(neutralizePixels(new Uint8ClampedArray([90, 90, 92, 255]))).toBeNull();
    // A pure red texture has zero green and blue means: no division by zero.
    const red = neutralizePixels(new Uint8ClampedArray([200, 0, 0, 255, 100, 0, 0, 255]))!;
    expect(red.escala).toBeCloseTo(200 / 150, 6);
    expect([...red.pixels]).toEqual([255, 0, 0, 255, 128, 0, 0, 255]);

    const map = new Texture();
    const neutral: NeutralTexture = {
      texture: new Texture(),
      mean: new Color().setRGB(n.mean[0], n.mean[1], n.mean[2], SRGBColorSpace),
      escala: n.escala,
    };
    const body = mat("Body", "#ffffff", map);
    const colorway: Colorway = new Map();
    offerToColorway(colorway, body, 10, () => neutral);
    expect(colorway.get(body)?.via).toBe("textura");
    pruneColorway(colorway);
    expect(body.map).toBe(neutral.texture);
    const ref = referenceColor(colorway)!;
    applyDeviceColor(colorway, ref, "#cc2222");
    const tinted = hsl(body.color.clone().multiplyScalar(1 / n.escala));
    expect(tinted.h).toBeCloseTo(0, 3);
  });

  it("takes a small saturated logo as the reference on a grey body", () => {
    const grey = mat("Frame", "#8a8a8a");
    const logo = mat("Logo", "#e03030");
    const nearLogo = mat("Button", "#e05030");
    const far = mat("Lens", "#3050e0");
    const colorway: Colorway = new Map();
    offerToColorway(colorway, grey, 100);
    offerToColorway(colorway, logo, 1);
    offerToColorway(colorway, nearLogo, 0.5);
    offerToColorway(colorway, far, 0.8);
    expect(colorway.has(grey)).toBe(false);
    pruneColorway(colorway);
    expect([...colorway.keys()]).toEqual([logo, nearLogo]);
    expect(referenceColor(colorway)!.getHexString()).toBe("e03030");
  });

  it("always tints a 'colorable' token and never a 'clayablenocolor' one", () => {
    expect(hasToken("body_colorable_2", "colorable")).toBe(true);
    expect(hasToken("Colorable", "colorable")).toBe(true);
    expect(hasToken("uncolorable", "colorable")).toBe(false);

    const body = mat("body_colorable_2", "#555555");
    const trim = mat("trim_clayablenocolor", "#e03030");
    const metal = mat("frame_clayable", "#e03030");
    for (const m of [body, trim, metal]) prepareMaterial(m);
    expect(trim.metalness).not.toBe(1);
    expect(metal.metalness).toBe(1);
    expect(metal.roughness).toBe(0.6);

    const colorway: Colorway = new Map();
    for (const m of [body, trim, metal]) offerToColorway(colorway, m, 1);
    pruneColorway(colorway);
    expect(colorway.has(body)).toBe(true);
    expect(colorway.has(trim)).toBe(false);
    // A grey named reference keeps only named entries.
    expect(colorway.has(metal)).toBe(false);
    applyDeviceColor(colorway, referenceColor(colorway)!, "#ff8800");
    expect(hsl(body.color).h).toBeCloseTo(hsl(new Color("#ff8800")).h, 3);
    expect(trim.color.getHexString()).toBe("e03030");
    undoTint(colorway);
    expect(body.color.getHexString()).toBe("555555");
  });

  it("has no reference without saturated or named materials", () => {
    const colorway: Colorway = new Map();
    offerToColorway(colorway, mat("Frame", "#777777"), 5);
    offerToColorway(colorway, mat("Glass", "#101010"), 5);
    expect(referenceColor(colorway)).toBeNull();
  });

  it("makes transparent materials draw over coplanar opaque parts", () => {
    const glass = mat("Glass", "#000000");
    glass.transparent = true;
    prepareMaterial(glass);
    expect([glass.polygonOffsetFactor, glass.polygonOffsetUnits]).toEqual([-1, -1]);
  });
});

describe("screen overlays", () => {
  const screen = new Mesh(new PlaneGeometry(6, 14));
  const at = (z: number, w = 1, h = 1) => {
    const m = new Mesh(new PlaneGeometry(w, h, 2, 2));
    m.position.z = z;
    return m;
  };
  it.each([
    ["flush just above", at(0.005), true],
    ["coplanar", at(0), false],
    ["just below", at(-0.005), false],
    ["too far above", at(0.1), false],
    ["outside the screen rectangle", Object.assign(at(0.005), {}).translateX(20), false],
  ])("%s", (_, mesh, want) => {
    expect(findScreenOverlays(screen, [screen, mesh]).has(mesh)).toBe(want);
  });

  it("finds none for a screen without normals", () => {
    const g = new BoxGeometry(1, 1, 1);
    g.deleteAttribute("normal");
    expect(findScreenOverlays(new Mesh(g), [at(0.001)]).size).toBe(0);
  });
});
