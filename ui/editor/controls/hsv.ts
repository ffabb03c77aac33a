/**
 * The colour picker's colour model: hue in degrees (0 … 359.9), saturation and value 0 … 1, and
 * the conversions to and from "#RRGGBB".
 */
export interface Hsv {
  h: number;
  s: number;
  v: number;
}

/** The hue strip ends just short of 360 so its right end is not red again. */
export const HUE_MAX = 359.9;

const HEX6 = /^#?([0-9a-f]{6})$/i;

/** "#RRGGBB" in upper case for any form of six hexadecimal digits, else null. */
export function normalizeHex(text: string): string | null {
  const match = HEX6.exec(text.trim());
  return match ? `#${match[1].toUpperCase()}` : null;
}

export function hexToHsv(hex: string): Hsv {
  const digits = normalizeHex(hex) ?? "#000000";
  const r = parseInt(digits.slice(1, 3), 16) / 255;
  const g = parseInt(digits.slice(3, 5), 16) / 255;
  const b = parseInt(digits.slice(5, 7), 16) / 255;
  const max = Math.max(r, g, b);
  const c = max - Math.min(r, g, b);
  let h = 0;
  if (c > 0) {
    if (max === r) h = 60 * (((g - b) / c) % 6);
    else if (max === g) h = 60 * ((b - r) / c + 2);
    else h = 60 * ((r - g) / c + 4);
    if (h < 0) h += 360;
  }
  return { h, s: max === 0 ? 0 : c / max, v: max };
}

function channelHex(unit: number): string {
  const byte = Math.min(255, Math.max(0, Math.round(unit * 255)));
  return byte.toString(16).toUpperCase().padStart(2, "0");
}

export function hsvToHex({ h, s, v }: Hsv): string {
  const c = v * s;
  const sector = (((h % 360) + 360) % 360) / 60;
  const x = c * (1 - Math.abs((sector % 2) - 1));
  const [r, g, b] = [
    [c, x, 0],
    [x, c, 0],
    [0, c, x],
    [0, x, c],
    [x, 0, c],
    [c, 0, x],
  ][Math.floor(sector) % 6];
  const m = v - c;
  return `#${channelHex(r + m)}${channelHex(g + m)}${channelHex(b + m)}`;
}

const unit = (n: number) => Math.min(1, Math.max(0, n));

/** Saturation and value under a point of the square: x to the right, value up from the bottom. */
export function svAt(
  x: number,
  y: number,
  width: number,
  height: number,
): { s: number; v: number } {
  return {
    s: width > 0 ? unit(x / width) : 0,
    v: height > 0 ? unit(1 - y / height) : 0,
  };
}

/** Hue under a point of the strip. */
export function hueAt(x: number, width: number): number {
  return width > 0 ? unit(x / width) * HUE_MAX : 0;
}
