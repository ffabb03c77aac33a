/**
 * The background seen as animatable channels: colours are keyed per red, green and blue
 * channel (0–255), so a background is read through a derived record of numbers and turned
 * back into a `Background` after evaluation.
 */
import type { Background, HexColor } from "../project";

export type Channels = [number, number, number];

/** The numeric view of a background that background tracks animate. */
export interface BackgroundChannels {
  color: Channels;
  from: Channels;
  to: Channels;
  /** Degrees. */
  angle: number;
}

/** The colour channels fall back to when the background has no colour of that kind. */
export const CHANNEL_FALLBACK_HEX = "#1c1c1e";

const HEX_PATTERN = /^#?([0-9a-fA-F]{6})$/;

/** Parses "#RRGGBB" (the "#" optional, either case, surrounding blanks ignored); anything else is black. */
export function parseHex(text: string): number {
  const match = HEX_PATTERN.exec(typeof text === "string" ? text.trim() : "");
  return match ? parseInt(match[1], 16) : 0;
}

export function hexToChannels(text: string): Channels {
  const value = parseHex(text);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

/** Channels back to "#RRGGBB": each clamped to 0–255 and rounded, written upper-case. */
export function channelsToHex(channels: readonly number[]): HexColor {
  const digits = [0, 1, 2].map((i) => {
    const raw = Number(channels[i]);
    const v = Math.round(Math.min(255, Math.max(0, Number.isFinite(raw) ? raw : 0)));
    return v.toString(16).padStart(2, "0");
  });
  return `#${digits.join("")}`.toUpperCase();
}

export function backgroundChannels(background: Background): BackgroundChannels {
  const gradient = background.type === "gradient";
  return {
    color: hexToChannels(background.type === "color" ? background.color : CHANNEL_FALLBACK_HEX),
    from: hexToChannels(gradient ? background.from : CHANNEL_FALLBACK_HEX),
    to: hexToChannels(gradient ? background.to : CHANNEL_FALLBACK_HEX),
    angle: gradient ? background.angle : 0,
  };
}

/**
 * Turns (possibly animated) channels back into a background of the stored kind. Only colour
 * and gradient backgrounds carry channels; the other kinds come back as stored.
 */
export function backgroundFromChannels(
  stored: Background,
  channels: BackgroundChannels,
): Background {
  switch (stored.type) {
    case "color":
      return { type: "color", color: channelsToHex(channels.color) };
    case "gradient":
      return {
        type: "gradient",
        from: channelsToHex(channels.from),
        to: channelsToHex(channels.to),
        angle: channels.angle,
      };
    default:
      return stored;
  }
}
