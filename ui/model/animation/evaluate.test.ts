import { describe, expect, it } from "vitest";
import { seededRandom } from "../testing/random";
import type { Background } from "../project";
import { evaluateProject, evaluateTrack, projectEndTime, sampleTracks } from "./evaluate";
import { setKey } from "./keyframes";
import { device, key, light, project, track } from "../testing/builders";

describe("evaluateTrack", () => {
  const linear = track("camera", "fov", [key(0, 0), key(1, 10)]);
  const held = track("camera", "fov", [key(0, 0, { kind: "hold" }), key(1, 10)]);
  const three = track("camera", "fov", [
    key(0, 0),
    key(1, 10),
    key(3, 30, { kind: "hold" }),
    key(4, 0),
  ]);

  it.each([
    ["linear midway", linear, 0.5, 5],
    ["before the first key", linear, -1, 0],
    ["after the last key", linear, 3, 10],
    ["hold just before the next key", held, 0.999, 0],
    ["hold at the next key", held, 1, 10],
    ["second segment", three, 2, 20],
    ["exactly on an inner key", three, 1, 10],
    ["hold in a later segment", three, 3.5, 30],
    ["single key anywhere", track("camera", "fov", [key(2, 7)]), 9, 7],
  ])("%s", (_name, tr, t, expected) => {
    expect(evaluateTrack(tr, t)).toBeCloseTo(expected, 9);
  });

  it("the easing of the left key shapes the segment", () => {
    const tr = track("camera", "fov", [
      key(0, 0, { kind: "easeIn" }),
      key(1, 10, { kind: "hold" }),
    ]);
    expect(evaluateTrack(tr, 0.5)).toBeCloseTo(1.25, 9);
  });

  it("yields nothing for a disabled or empty track", () => {
    expect(
      evaluateTrack(track("camera", "fov", [key(0, 1), key(1, 2)], false), 0.5),
    ).toBeUndefined();
    expect(evaluateTrack(track("camera", "fov", []), 0.5)).toBeUndefined();
  });

  it("two keys at one time do not divide by zero", () => {
    const tr = track("camera", "fov", [key(0, 0), key(1, 5), key(1, 8), key(2, 8)]);
    for (const t of [0.9999, 1, 1.0001]) expect(Number.isFinite(evaluateTrack(tr, t)!)).toBe(true);
  });
});

describe("evaluateProject", () => {
  it("returns the stored records themselves when nothing animates them", () => {
    const d1 = device();
    const d2 = device();
    const p = project({
      devices: [d1, d2],
      background: { type: "color", color: "#123456" },
      tracks: [
        track(d2.id, "scale", [key(0, 1), key(1, 2)]),
        track("camera", "fov", [key(0, 1), key(1, 2)], false),
      ],
    });
    const scene = evaluateProject(p, 0.5);
    expect(scene.camera).toBe(p.camera);
    expect(scene.lights).toBe(p.lights);
    expect(scene.devices[0]).toBe(d1);
    expect(scene.devices[1]).not.toBe(d2);
    expect(scene.devices[1].scale).toBeCloseTo(1.5);
    expect(scene.background).toBe(p.background);
    expect(scene.environment).toBe(p.environment);
  });

  it("copies an animated device without touching the stored one and shares its media", () => {
    const media = {
      type: "image" as const,
      src: "data:image/png;base64,AAAA",
      width: 10,
      height: 20,
    };
    const d = device({ media, coverMedia: media });
    const p = project({
      devices: [d],
      tracks: [track(d.id, "position.1", [key(0, 0), key(1, 10)])],
    });
    const scene = evaluateProject(p, 0.25);
    expect(scene.devices[0].position).toEqual([0, 2.5, 0]);
    expect(d.position).toEqual([0, 0, 0]);
    expect(scene.devices[0].media).toBe(media);
    expect(scene.devices[0].coverMedia).toBe(media);
  });

  it("animates lights, the camera, and the last track of a duplicated path wins", () => {
    const l = light();
    const p = project({
      lights: [l],
      tracks: [
        track(`light:${l.id}`, "azimuth", [key(0, 0), key(1, 90)]),
        track("camera", "fov", [key(0, 10)]),
        track("camera", "fov", [key(0, 20)]),
      ],
    });
    const scene = evaluateProject(p, 0.5);
    expect(scene.lights[0].azimuth).toBeCloseTo(45);
    expect(scene.lights[0].elevation).toBe(l.elevation);
    expect(scene.camera.fov).toBe(20);
    expect(sampleTracks(p, 0.5).get("camera.fov")).toBe(20);
  });

  it.each<[string, Background, string, number, Background]>([
    [
      "colour channels are clamped and rounded",
      { type: "color", color: "#102030" },
      "color.0",
      255.6,
      { type: "color", color: "#FF2030" },
    ],
    [
      "negative channels clamp to 0",
      { type: "color", color: "#102030" },
      "color.2",
      -3,
      { type: "color", color: "#102000" },
    ],
    [
      "gradient angles keep fractions",
      { type: "gradient", from: "#000000", to: "#ffffff", angle: 10 },
      "angle",
      33.3,
      { type: "gradient", from: "#000000", to: "#FFFFFF", angle: 33.3 },
    ],
    [
      "a transparent background ignores tracks",
      { type: "transparent" },
      "color.0",
      200,
      { type: "transparent" },
    ],
  ])("background: %s", (_name, background, path, value, expected) => {
    const p = project({ background, tracks: [track("background", path, [key(0, value)])] });
    expect(evaluateProject(p, 0).background).toEqual(expected);
  });

  it("ignores track paths that do not name a field, including prototype tricks", () => {
    const d = device();
    const p = project({
      devices: [d],
      tracks: [
        track(d.id, "__proto__.polluted", [key(0, 1)]),
        track(d.id, "constructor.prototype.polluted", [key(0, 1)]),
        track(d.id, "nonsense.3", [key(0, 1)]),
        track(d.id, "position.7", [key(0, 1)]),
        track(d.id, "position.length", [key(0, 1)]),
        track(d.id, "toString", [key(0, 1)]),
        track(d.id, "name", [key(0, 1)]),
        track(d.id, "media.type", [key(0, 1)]),
        track("camera", "dof.focusDistance", [key(0, 12)]),
      ],
    });
    const scene = evaluateProject(p, 0);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.keys(scene.devices[0]).sort()).toEqual(Object.keys(d).sort());
    expect(scene.devices[0].position).toEqual([0, 0, 0]);
    expect(scene.devices[0].name).toBe(d.name);
    expect(scene.devices[0].media).toBe(d.media);
    expect(typeof scene.devices[0].toString).toBe("function");
    expect(scene.camera.dof.focusDistance).toBe(12);
    expect(p.camera.dof.focusDistance).toBe(25);
  });
});

describe("projectEndTime", () => {
  it("counts disabled tracks and is 0 without keys", () => {
    expect(projectEndTime(project())).toBe(0);
    expect(
      projectEndTime(
        project({
          tracks: [
            track("camera", "fov", [key(0, 1), key(2, 1)]),
            track("camera", "fov", [key(5, 1)], false),
          ],
        }),
      ),
    ).toBe(5);
  });
});

describe("evaluateProject on frozen projects", () => {
  it("gives the same scene as on the same project unfrozen, for every easing", () => {
    const kinds = [
      "hold",
      "linear",
      "easeIn",
      "easeOut",
      "easeInOut",
      "bezier",
      "mystery",
    ] as const;
    const build = () => {
      const d = device({ id: "dev" });
      const l = light({ id: "l" });
      const tracks = ["position.0", "rotation.2", "scale", "opacity"].map((path, n) =>
        track(
          d.id,
          path,
          Array.from({ length: 15 }, (_, i) =>
            key(i * 0.5, Math.sin(i + n) * 10, {
              kind: kinds[(i + n) % kinds.length] as (typeof kinds)[number] & "linear",
              ...(kinds[(i + n) % kinds.length] === "bezier"
                ? { bezier: [0.68, -0.6, 0.32, 1.6] }
                : {}),
            }),
          ),
        ),
      );
      tracks.push(track("light:l", "azimuth", [key(0, 0), key(7, 70, { kind: "easeIn" })]));
      tracks.push(track("camera", "fov", [key(1, 20), key(2, 50)]));
      return project({ devices: [d], lights: [l], tracks });
    };
    const deepFreeze = <T>(value: T): T => {
      if (value && typeof value === "object") {
        for (const v of Object.values(value)) deepFreeze(v);
        Object.freeze(value);
      }
      return value;
    };
    const plain = build();
    const frozen = deepFreeze(build());
    for (let i = 0; i <= 300; i++) {
      const t = i * 0.025 - 0.2;
      expect(evaluateProject(frozen, t)).toEqual(evaluateProject(plain, t));
    }
  });

  it("copies records of an unexpected shape whole", () => {
    const d = { ...device(), extra: "kept" } as ReturnType<typeof device>;
    Object.freeze(d);
    const p = project({ devices: [d], tracks: [track(d.id, "scale", [key(0, 3)])] });
    const scene = evaluateProject(p, 0);
    expect(scene.devices[0]).toEqual({ ...d, scale: 3 });
  });
});

describe("evaluateProject on a project changed in place while it is built", () => {
  it("follows keys and tracks edited after an earlier evaluation", () => {
    const p = project({ tracks: [track("camera", "fov", [key(0, 0), key(1, 10), key(2, 20)])] });
    expect(evaluateProject(p, 1.5).camera.fov).toBeCloseTo(15);
    const keys = p.tracks[0].keyframes;
    keys[1].t = 1.8;
    keys[1].value = 0;
    expect(evaluateProject(p, 1.5).camera.fov).toBeCloseTo(0);
    setKey(p, "camera", "fov", 1.9, 100);
    expect(evaluateProject(p, 1.9).camera.fov).toBeCloseTo(100);
    p.tracks.push(track("camera", "position.1", [key(0, 7)]));
    expect(evaluateProject(p, 0).camera.position[1]).toBe(7);
  });
});

describe("evaluateProject keeps what nothing animates", () => {
  it("returns every unanimated record itself, over seeded random projects", () => {
    const random = seededRandom(12345);
    const paths = ["position.0", "rotation.1", "scale", "opacity", "lidOpen"];
    for (let run = 0; run < 40; run++) {
      const devices = Array.from({ length: 4 }, () => device());
      const lights = Array.from({ length: 2 }, () => light());
      const targets = [
        ...devices.map((d) => d.id),
        ...lights.map((l) => `light:${l.id}`),
        "camera",
      ];
      const tracks = targets
        .filter(() => random() < 0.4)
        .map((target) =>
          track(
            target,
            target === "camera"
              ? "fov"
              : target.startsWith("light:")
                ? "azimuth"
                : paths[Math.floor(random() * paths.length)],
            [key(0, random()), key(1, random())],
            random() < 0.8,
          ),
        );
      const p = project({ devices, lights, tracks });
      const animated = new Set(tracks.filter((tr) => tr.enabled).map((tr) => tr.targetId));
      const scene = evaluateProject(p, random());
      devices.forEach((d, i) => expect(scene.devices[i] === d).toBe(!animated.has(d.id)));
      lights.forEach((l, i) => expect(scene.lights[i] === l).toBe(!animated.has(`light:${l.id}`)));
      expect(scene.camera === p.camera).toBe(!animated.has("camera"));
      if (!devices.some((d) => animated.has(d.id))) expect(scene.devices).toBe(p.devices);
    }
  });
});
