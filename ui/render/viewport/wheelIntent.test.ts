import { expect, it } from "vitest";
import { wheelIntent, type WheelSample } from "./wheelIntent";

const wheel = (patch: Partial<WheelSample>): WheelSample => ({
  deltaMode: 0,
  deltaX: 0,
  deltaY: 0,
  ctrlKey: false,
  metaKey: false,
  ...patch,
});

it.each<[string, Partial<WheelSample>, "zoom" | "pan"]>([
  ["a mouse notch in WebKit (40 px, legacy 120)", { deltaY: 40, wheelDeltaY: -120 }, "zoom"],
  ["two notches at once", { deltaY: -80, wheelDeltaY: 240 }, "zoom"],
  ["a wheel reporting lines", { deltaMode: 1, deltaY: 3 }, "zoom"],
  ["a notch without the legacy value", { deltaY: 100 }, "zoom"],
  ["a touchpad scroll (fractional legacy)", { deltaY: 4.6, wheelDeltaY: -13.8 }, "pan"],
  ["a touchpad scroll with sideways motion", { deltaX: 2, deltaY: 40, wheelDeltaY: -120 }, "pan"],
  ["a small pixel step", { deltaY: 3 }, "pan"],
  ["a pinch (Ctrl + touchpad)", { deltaY: 1.5, ctrlKey: true }, "zoom"],
  ["⌘ + scroll", { deltaY: 4.6, wheelDeltaY: -13.8, metaKey: true }, "zoom"],
])("%s → %s", (_name, patch, intent) => {
  expect(wheelIntent(wheel(patch))).toBe(intent);
});
