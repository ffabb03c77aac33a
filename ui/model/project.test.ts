import { afterEach, describe, expect, it } from "vitest";
import { getDeviceModel } from "./catalog";
import { languageStore } from "./i18n";
import {
  backgroundOfType,
  createDefaultProject,
  createDevice,
  createLight,
  fitScale,
  frameFormatSize,
  type Project,
} from "./project";

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

afterEach(() => languageStore.getState().definirIdioma("pt"));

describe("createDefaultProject", () => {
  it("builds the default document", () => {
    const p = createDefaultProject();
    expect(p).toMatchObject({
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
      camera: { position: [0, 0, 38], rotation: [0, 0, 0], fov: 35 },
      tracks: [],
    });
    expect(p.lights).toEqual([createLight(0, p.lights[0].id)]);
    expect(p.devices).toHaveLength(1);
    expect(p.devices[0]).toMatchObject({ modelId: "iphone-17-pro", scale: 1 });
    // Plain data: survives a JSON round trip unchanged.
    expect(JSON.parse(JSON.stringify(p))).toEqual(p);
  });

  it("gives every record a fresh UUID", () => {
    const a = createDefaultProject();
    const b = createDefaultProject();
    const ids = (p: Project) => [p.id, p.devices[0].id, p.lights[0].id];
    for (const id of [...ids(a), ...ids(b)]) expect(id).toMatch(UUID_V4);
    expect(new Set([...ids(a), ...ids(b)]).size).toBe(6);
  });

  it("names the project in the language of the moment, and keeps that name", () => {
    languageStore.getState().definirIdioma("en");
    const english = createDefaultProject();
    languageStore.getState().definirIdioma("pt");
    expect(english.name).toBe("Untitled");
    expect(createDefaultProject().name).toBe("Sem título");
  });

  it("fits a large model into the frame", () => {
    const p = createDefaultProject("xdr-2019");
    const d = p.devices[0];
    expect(d.scale).toBeLessThan(1);
    expect(d.scale).toBeCloseTo(fitScale(getDeviceModel("xdr-2019"), [0, 0, 0], p.camera, 16 / 9));
  });
});

describe("createDevice", () => {
  it("takes name and first colour from the model", () => {
    expect(createDevice("pixel-4a")).toMatchObject({
      modelId: "pixel-4a",
      name: "Pixel 4a",
      color: "#1F2022",
      orientation: "portrait",
      scale: 1,
      clayColor: "#E8E6E1",
      shadow: "soft",
      media: { type: "none" },
      lidOpen: 1,
      visible: true,
    });
    expect(createDevice()).toMatchObject({ modelId: "iphone-17-pro", color: "#F77E2D" });
    expect(createDevice().coverMedia).toBeUndefined();
  });

  it("fails on an unknown model with the catalog's message", () => {
    expect(() => createDevice("toaster")).toThrow("Device model desconhecido: toaster");
    expect(() => createDefaultProject("toaster")).toThrow("Device model desconhecido: toaster");
  });
});

describe("createLight", () => {
  it.each([
    [0, "Luz 1", 22, 68, 1],
    [1, "Luz 2", -55, 25, 0.45],
    [2, "Luz 3", 165, 40, 0.45],
    [3, "Luz 4", 90, 10, 0.45],
    [4, "Luz 5", 22, 68, 0.45],
  ])("light %i is %s at %i°/%i° with intensity %f", (n, name, azimuth, elevation, intensity) => {
    expect(createLight(n, "x")).toEqual({
      id: "x",
      name,
      color: "#FFFFFF",
      azimuth,
      elevation,
      intensity,
      size: 1,
    });
  });
});

describe("fitScale", () => {
  const camera = { position: [0, 0, 38] as [number, number, number], fov: 35 };

  it.each([
    ["the default phone", "iphone-17-pro", [0, 0, 0], camera, 16 / 9, 1],
    ["a camera standing on the device", "xdr-2019", [0, 0, 38], camera, 16 / 9, 1],
    // h = 2·38·tan(17.5°) = 23.96; 80 % of it over the body height 59.141.
    ["a tall display, limited by height", "xdr-2019", [0, 0, 0], camera, 16 / 9, 0.32414],
    // Square frame: w = h, so the 71.574 cm width limits.
    ["a wide display in a square frame", "xdr-2019", [0, 0, 0], camera, 1, 0.26784],
  ])("%s", (_label, id, position, cam, aspect, expected) => {
    expect(fitScale(getDeviceModel(id), position, cam, aspect)).toBeCloseTo(expected, 4);
  });

  it("survives a body with no size", () => {
    const flat = { body: { width: 0, height: 0, depth: 0, cornerRadius: 0 } };
    expect(fitScale(flat, [0, 0, 0], camera, 1)).toBe(1);
  });
});

describe("frame formats and backgrounds", () => {
  it("maps format keys to sizes and leaves custom alone", () => {
    expect(frameFormatSize("9:16")).toEqual({ width: 1080, height: 1920 });
    expect(frameFormatSize("21:9")).toEqual({ width: 2560, height: 1080 });
    expect(frameFormatSize("custom")).toBeUndefined();
  });

  it("switches background kinds with their defaults", () => {
    expect(backgroundOfType("gradient")).toEqual({
      type: "gradient",
      from: "#4c6ef5",
      to: "#c084fc",
      angle: 135,
    });
    expect(backgroundOfType("image", { type: "image", src: "data:x", blur: 40 })).toEqual({
      type: "image",
      src: "",
      blur: 40,
    });
    expect(backgroundOfType("image", { type: "color", color: "#000000" })).toMatchObject({
      blur: 0,
    });
  });
});
