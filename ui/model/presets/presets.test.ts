import { beforeEach, describe, expect, it } from "vitest";
import { seededRandom } from "../testing/random";
import { createEditorStore, type EditorStore } from "../editorStore";
import { createDefaultProject } from "../project";
import {
  backgroundGroups,
  cameraGroups,
  deviceGroups,
  easingPresets,
  evaluateProject,
  lightGroups,
} from "../animation";
import { translateTo } from "../i18n";
import { orbitToPose } from "../orbit";
import { animPresets, findAnimPreset, presetStillFrame, PREVIEW_FRAMES } from "./animations";
import { buildPresetTracks, presetStartCamera, unwrapAngles } from "./build";
import { allScenePresets, offeredFamilies, scenePresets } from "./scenes";

const preset = (id: string) => findAnimPreset(id)!;
const cameraKeyCount = (id: string) =>
  buildPresetTracks(preset(id), preset(id).duracao, "dev").find((tr) => tr.targetId === "camera")
    ?.keyframes.length ?? 0;

describe("buildPresetTracks", () => {
  it.each([
    ["close-girando", 9],
    ["varrer-lateral", 26],
    ["tombando", 13],
    ["de-perfil", 2],
    ["chegando-de-longe", 2],
    ["atravessar", 0],
    ["subir", 0],
  ])("%s bakes its camera into the expected samples (plus the final key)", (id, count) => {
    expect(cameraKeyCount(id)).toBe(count);
  });

  it("emits camera tracks in component order, with times spread evenly over the duration", () => {
    const tracks = buildPresetTracks(preset("close-girando"), 3, null);
    expect(tracks.map((tr) => tr.property)).toEqual([
      "position.0",
      "rotation.0",
      "position.1",
      "rotation.1",
      "position.2",
      "rotation.2",
      "fov",
    ]);
    expect(tracks[0].keyframes.map((k) => k.t)).toEqual([
      0, 0.375, 0.75, 1.125, 1.5, 1.875, 2.25, 2.625, 3,
    ]);
    expect(tracks.every((tr) => tr.targetId === "camera" && tr.enabled)).toBe(true);
    expect(tracks[0].keyframes.every((k) => k.easing.kind === "linear")).toBe(true);
  });

  it("leaves small moves to keyframe easing between the two poses", () => {
    const [x, , , , z] = buildPresetTracks(preset("chegando-de-longe"), 3, null);
    expect(x.keyframes.map((k) => k.easing.kind)).toEqual(["easeOut", "linear"]);
    const end = orbitToPose({ yaw: -8, pitch: 6, distance: 34 });
    expect(z.keyframes[1].value).toBeCloseTo(end.position[2], 9);
  });

  it("bakes the eased pose into each sample", () => {
    const tracks = buildPresetTracks(preset("balanco"), 3, null);
    // Eased progress at the middle sample of an ease-in-out arc is exactly one half.
    const z = tracks[4];
    const mid = z.keyframes.findIndex((k) => Math.abs(k.t - 1.5) < 1e-9);
    const pose = orbitToPose({ yaw: -2, pitch: 10, distance: 22 });
    expect(z.keyframes[mid].value).toBeCloseTo(pose.position[2], 9);
  });

  it("device tracks: every component a key defines, only with two keys or more", () => {
    const tracks = buildPresetTracks(preset("atravessar"), 3, "dev");
    expect(tracks.map((tr) => tr.property)).toEqual([
      "position.0",
      "position.1",
      "position.2",
      "rotation.0",
      "rotation.1",
      "rotation.2",
    ]);
    expect(tracks[0].keyframes.map((k) => [k.t, k.value, k.easing.kind])).toEqual([
      [0, 16, "easeInOut"],
      [3, -16, "easeInOut"],
    ]);
    const single = { ...preset("balanco"), aparelho: [{ t: 0, scale: 2 }] };
    expect(buildPresetTracks(single, 3, "dev").filter((tr) => tr.targetId === "dev")).toEqual([]);
  });

  it("no preset's unwrapped camera rotation jumps more than 180 degrees between keys", () => {
    for (const p of animPresets) {
      for (const track of buildPresetTracks(p, p.duracao, null)) {
        if (!track.property.startsWith("rotation.")) continue;
        for (let i = 1; i < track.keyframes.length; i++) {
          expect(
            Math.abs(track.keyframes[i].value - track.keyframes[i - 1].value),
          ).toBeLessThanOrEqual(180);
        }
      }
    }
  });

  it("unwraps by whole turns", () => {
    expect(unwrapAngles([170, -170, 175, -180, 10])).toEqual([170, 190, 175, 180, 10]);
    // Random walks with wrapped angles: the unwrapped sequence never jumps more than 180
    // and each angle differs from its source by whole turns.
    const unit = seededRandom(7);
    const random = () => unit() * 2 - 1;
    for (let run = 0; run < 50; run++) {
      let angle = 0;
      const wrapped = Array.from({ length: 40 }, () => {
        angle += random() * 170;
        return ((((angle + 180) % 360) + 360) % 360) - 180;
      });
      const unwrapped = unwrapAngles(wrapped);
      for (let i = 0; i < wrapped.length; i++) {
        expect(((unwrapped[i] - wrapped[i]) / 360) % 1).toBeCloseTo(0, 9);
        if (i > 0) expect(Math.abs(unwrapped[i] - unwrapped[i - 1])).toBeLessThanOrEqual(180);
      }
    }
  });
});

describe("applying presets in the store", () => {
  let store: EditorStore;
  const state = () => store.getState();
  const project = () => state().project;

  beforeEach(() => {
    store = createEditorStore(createDefaultProject());
  });

  it("animates the camera and the selected device from where the animation starts", () => {
    state().addDevice("ipad-pro-11", { position: [5, 5, 5] });
    const target = project().devices[1];
    state().setDuration(5);
    state().setPlayhead(2);
    state().applyAnimPreset("close-girando");
    const p = project();
    expect(p.duration).toBe(3);
    expect(state().playhead).toBe(0);
    const start = presetStartCamera(preset("close-girando"));
    expect(p.camera.fov).toBe(28);
    p.camera.position.forEach((v, i) => expect(v).toBeCloseTo(start.position[i], 9));
    expect(p.devices[1].position).toEqual([0, 0, 0]);
    expect(p.devices[1].rotation).toEqual([4, -14, -8]);
    expect(p.tracks.filter((tr) => tr.targetId === target.id).map((tr) => tr.property)).toEqual([
      "rotation.0",
      "rotation.1",
      "rotation.2",
    ]);
    // The stored values agree with the animation at time 0.
    const scene = evaluateProject(p, 0);
    scene.camera.rotation.forEach((v, i) => expect(v).toBeCloseTo(p.camera.rotation[i], 9));
  });

  it("with a light selected it animates the first device and leaves the light's tracks", () => {
    const lightTarget = `light:${project().lights[0].id}`;
    state().addKeyframe(lightTarget, "azimuth", 1, 10);
    state().addKeyframe("camera", "fov", 1, 10);
    state().select(lightTarget);
    state().applyAnimPreset("balanco");
    const targets = new Set(project().tracks.map((tr) => tr.targetId));
    expect(targets).toEqual(new Set([lightTarget, "camera", project().devices[0].id]));
    expect(
      project().tracks.filter((tr) => tr.targetId === "camera" && tr.property === "fov"),
    ).toHaveLength(1);
  });

  it("with no devices it sets the duration and the camera and makes camera tracks only", () => {
    state().removeDevice(project().devices[0].id);
    state().applyAnimPreset("varrer-lateral");
    expect(project().duration).toBe(3.2);
    expect(new Set(project().tracks.map((tr) => tr.targetId))).toEqual(new Set(["camera"]));
  });

  it("a preset with a still camera removes earlier camera tracks and places the camera", () => {
    state().addKeyframe("camera", "fov", 1, 10);
    state().applyAnimPreset("atravessar");
    expect(project().tracks.some((tr) => tr.targetId === "camera")).toBe(false);
    const pose = orbitToPose({ yaw: 0, pitch: 4, distance: 26 });
    project().camera.position.forEach((v, i) => expect(v).toBeCloseTo(pose.position[i], 9));
    expect(project().camera.fov).toBe(34);
    expect(project().devices[0].position).toEqual([16, 0, 0]);
  });

  it("an unknown preset or family does nothing", () => {
    const before = project();
    state().applyAnimPreset("nope");
    state().applyScenePreset("nope");
    expect(project()).toBe(before);
  });

  it("a scene family replaces the devices and their tracks, keeping the camera's", () => {
    state().addDevice("ipad-pro-11");
    state().addDevice("macbook-16");
    const old = project().devices.map((d) => d.id);
    for (const id of old) state().addKeyframe(id, "scale", 1, 1);
    state().addKeyframe("camera", "fov", 1, 10);
    const camera = project().camera;
    state().applyScenePreset("iphone-12-pro-triple");
    const p = project();
    expect(p.devices.map((d) => [d.modelId, d.position, d.rotation, d.scale])).toEqual([
      ["iphone-12-pro", [-6.166, 5.612, 0.398], [0, 90, 0], 1],
      ["iphone-12-pro", [0, -1.648, 1.943], [0, 0, 0], 1],
      ["iphone-12-pro", [0, 1.33, -3.091], [-180, 0, -180], 1],
    ]);
    expect(p.tracks.map((tr) => tr.targetId)).toEqual(["camera"]);
    expect(p.camera).toBe(camera);
    expect(state().selectedId).toBe(p.devices[0].id);
  });
});

describe("scene families", () => {
  it("offers all twelve built-in families", () => {
    expect(scenePresets.map((f) => f.id)).toEqual(allScenePresets.map((f) => f.id));
    expect(scenePresets).toHaveLength(12);
  });

  it("drops a family with a hidden or unknown model, or with no devices", () => {
    const hidden = new Set(["macbook-16"]);
    const offered = offeredFamilies(
      [...allScenePresets, { id: "empty", name: "x", icon: "", devices: [] }],
      (id) => (id === "cleanphone" ? undefined : { hidden: hidden.has(id) }),
    );
    const ids = offered.map((f) => f.id);
    expect(ids).not.toContain("family-iphoneup-macbook");
    expect(ids).not.toContain("cleanphone-x-2");
    expect(ids).not.toContain("empty");
    expect(ids).toContain("flow-3");
  });
});

describe("texts shown for presets, easings and animatable properties", () => {
  it("all have an English translation", () => {
    const texts = [
      ...animPresets.map((p) => p.name),
      ...easingPresets.map((p) => p.label).filter((l) => l !== "Linear"),
      ...[cameraGroups, deviceGroups, lightGroups, backgroundGroups].flatMap((groups) =>
        groups.flatMap((g) => [g.label, ...(g.pathLabels ?? [])]),
      ),
    ].filter((text) => !["X", "Y", "Z", "R", "G", "B"].includes(text));
    expect(texts.filter((text) => translateTo("en", text) === text)).toEqual([]);
  });
});

describe("a preset's still picture", () => {
  it.each([
    ["atravessar", 11],
    ["subir", PREVIEW_FRAMES - 1],
    ["tombando", 0],
    ["chegando-de-longe", 0],
  ])("%s shows frame %d, with the device in view", (id, frame) => {
    expect(presetStillFrame(findAnimPreset(id)!)).toBe(frame);
  });
});
