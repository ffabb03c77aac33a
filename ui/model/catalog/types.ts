/** Records of the built-in device catalog. Sizes are centimetres (scene units) unless noted. */

export type DeviceCategory = "phone" | "tablet" | "laptop" | "watch" | "desktop";

export interface BodySize {
  width: number;
  height: number;
  depth: number;
  cornerRadius: number;
}

export interface Size2 {
  width: number;
  height: number;
}

export interface DeviceColor {
  name: string;
  hex: string;
}

/** Lid node of a hinged model and its rotation in degrees when open and when closed. */
export interface Hinge {
  node: string;
  aberto: number;
  fechado: number;
}

/** A second, outer screen. */
export interface CoverScreen {
  mesh: string;
  uvFlip: string;
  screen: Size2;
}

export interface Fold {
  clip: string;
}

export interface DeviceModel {
  id: string;
  /** Shown as is, never translated. */
  name: string;
  category: DeviceCategory;
  body: BodySize;
  /** Native screen resolution in pixels. */
  screen: Size2;
  /** Device pixels per web pixel. */
  pixelRatio: number;
  bezel: number;
  /** Physical size of the visible screen. */
  screenSize?: Size2;
  colors: DeviceColor[];
  model: string;
  icon: string;
  screenMesh: string;
  screenUvFlip: string;
  hidden?: boolean;
  procedural: boolean;
  /** Fraction of the screen height a site recording leaves blank at the top. */
  safeAreaTop?: number;
  hinge?: Hinge;
  cover?: CoverScreen;
  fold?: Fold;
  /** Degrees. */
  modelRotation?: [number, number, number];
  /** Factory wallpaper path of the first colour (or the first wallpaper the model has). */
  defaultScreen?: string;
  /** Lower-case hex → factory wallpaper path. */
  screensByColor?: Record<string, string>;
}

/** Brand filter values of the picker. */
export type Brand = "apple" | "samsung" | "google" | "oneplus" | "microsoft" | "generico";
