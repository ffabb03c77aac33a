import { describe, expect, it } from "vitest";
import {
  environmentRotationFor,
  groundShadow,
  lightDistance,
  lightPosition,
  sceneRadius,
  softboxIntensity,
  softboxSize,
  type BodySize,
} from "./lights";

const bodies: Record<string, BodySize> = {
  s25: { width: 7.082, height: 14.703, depth: 0.898 },
  ipad: { width: 17.85, height: 24.76, depth: 0.56 },
};
const bodyOf = (id: string) => bodies[id];
const phone = (over: Partial<Parameters<typeof groundShadow>[0][number]> = {}) => ({
  modelId: "s25",
  position: [0, 0, 0],
  scale: 1,
  ...over,
});

describe("light distance and softbox", () => {
  it("grows with the scene: radius + 6 for small scenes, × 1.7 for large ones", () => {
    const r = sceneRadius([phone()], bodyOf);
    expect(r).toBeCloseTo(8.172, 3);
    expect(lightDistance(r)).toBeCloseTo(14.172, 3);
    expect(
      softboxSize({ azimuth: 0, elevation: 0, intensity: 1, size: 1 }, lightDistance(r)),
    ).toBeCloseTo(6.377, 3);

    const far = sceneRadius([phone({ position: [30, 0, 0] })], bodyOf);
    expect(far).toBeGreaterThan(30);
    expect(lightDistance(far)).toBeCloseTo(far * 1.7, 9);
  });

  it("lights an empty, hidden or broken scene from 40", () => {
    expect(lightDistance(sceneRadius([], bodyOf))).toBe(40);
    expect(lightDistance(sceneRadius([phone({ visible: false })], bodyOf))).toBe(40);
    expect(lightDistance(sceneRadius([phone({ position: [NaN, 0, 0] })], bodyOf))).toBe(40);
    expect(lightDistance(sceneRadius([phone({ modelId: "unknown" })], bodyOf))).toBe(40);
  });

  it("clamps size to 0.15…3 and spreads the power over the area", () => {
    const small = { azimuth: 0, elevation: 0, intensity: 1, size: 0.1 };
    expect(softboxSize(small)).toBeCloseTo(2.7, 9);
    expect(softboxIntensity(small)).toBeCloseTo(35 / 0.0225, 6);
    expect(softboxSize({ ...small, size: 9 })).toBeCloseTo(54, 9);
    expect(softboxIntensity({ ...small, size: undefined })).toBe(35);
    expect(softboxIntensity({ ...small, intensity: 0, size: 1 })).toBe(0);
  });

  it("places elevation 90 straight above and tilts the environment by 90°", () => {
    const p = lightPosition({ azimuth: 37, elevation: 90, intensity: 1 }, 10);
    expect(p.x).toBeCloseTo(0, 9);
    expect(p.y).toBeCloseTo(10, 9);
    expect(p.z).toBeCloseTo(0, 9);
    const e = environmentRotationFor({ azimuth: 22, elevation: 90, intensity: 1 }, 0.5);
    expect(e.x).toBeCloseTo(Math.PI / 2, 9);
    expect(e.y).toBeCloseTo((-22 * Math.PI) / 180 + 0.5, 9);
    expect(e.order).toBe("YXZ");
  });
});

describe("ground shadow", () => {
  it("sits below the lowest body and fades for lifted devices, never below 12 %", () => {
    const base = groundShadow([phone()], bodyOf)!;
    expect(base.height).toBe(-9);
    // lowest = -7.3515, gap 1.6485 → fade ≈ 0.9366
    expect(base.opacity).toBeCloseTo(0.15 * (1 - (14.703 / -2 + 9) / 26), 6);
    const lifted = groundShadow([phone(), phone({ position: [0, 200, 0] })], bodyOf)!;
    expect(lifted.opacity).toBeCloseTo(base.opacity, 9);
    const alone = groundShadow([phone({ position: [0, 200, 0] })], bodyOf)!;
    expect(alone.opacity).toBeCloseTo(0.15 * 0.12, 9);
  });

  it("lies under every visible body, casting or not, turned as it is", () => {
    // A turned tablet and a lowered phone with their shadows off beside one that casts: the
    // plane used to sit under the caster only and cut the others' lower parts off.
    const tablet = phone({ modelId: "ipad", shadow: "none", rotation: [0, 0, 10] });
    const lowered = phone({ position: [0, -6, 0], shadow: "none" });
    const caster = phone({ position: [20, 0, 0], shadow: "soft" });
    const ground = groundShadow([tablet, lowered, caster], bodyOf)!;
    const turned = (17.85 * Math.sin(Math.PI / 18) + 24.76 * Math.cos(Math.PI / 18)) / 2;
    expect(ground.height).toBeLessThan(-turned);
    expect(ground.height).toBeLessThan(-6 - 14.703 / 2);
    expect(
      groundShadow([lowered, phone({ position: [0, 300, 0], visible: false })], bodyOf),
    ).toBeNull();
  });

  it("has no plane when nothing casts, and hard shadows are twice as strong", () => {
    expect(groundShadow([phone({ shadow: "none" })], bodyOf)).toBeNull();
    const hard = groundShadow([phone({ shadow: "none" }), phone({ shadow: "hard" })], bodyOf)!;
    const soft = groundShadow([phone({ shadow: "soft" })], bodyOf)!;
    expect(hard.opacity).toBeCloseTo(soft.opacity * 2, 9);
  });
});
