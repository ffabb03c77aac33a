import { afterEach, describe, expect, it, vi } from "vitest";
import {
  brandOf,
  catalogEntries,
  connectWallpaperFolder,
  coverScreenSize,
  deviceModels,
  factoryWallpaper,
  getDeviceModel,
  isArticulated,
  modelColors,
  pickerModels,
  releaseYear,
  screenAspect,
  screenOutputSize,
  setWallpaperFolder,
  slug,
  subscribeWallpaperFolder,
  wallpaperFileNames,
  wallpaperModels,
} from "./index";
import { refetchWallpapers, wantWallpaper } from "./wallpapers";
import { brands, releaseYears } from "./brands";

afterEach(() => setWallpaperFolder(null));

interface Deferred {
  promise: Promise<number>;
  resolve(value: number): void;
  reject(error: Error): void;
}

function deferred(): Deferred {
  let resolve!: (value: number) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<number>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  // The test settles it on purpose; an unwatched rejection is not a failure.
  promise.catch(() => undefined);
  return { promise, resolve, reject };
}

describe("catalog contents", () => {
  it("holds 61 models with unique ids and defaults filled in", () => {
    expect(deviceModels).toHaveLength(61);
    expect(new Set(deviceModels.map((m) => m.id)).size).toBe(61);
    for (const m of deviceModels) {
      expect(m.model).toBe(`/models/${m.id}.glb`);
      expect(m.screenUvFlip).toBe("v");
      expect(m.procedural).toBe(false);
      expect(m.colors.length).toBeGreaterThan(0);
      for (const c of m.colors) expect(c.hex).toMatch(/^#[0-9A-F]{6}$/);
    }
  });

  it.each([
    ["iphone-17-pro", { screenMesh: "Screen", icon: "/icons/iphone-17-pro.png" }],
    ["macbook-air-m2-15-inch", { screenMesh: "Screen_Top", icon: "/icons/macbook-air-m1.png" }],
    ["macbook-air-m2-13-inch", { screenMesh: "Screen", icon: "/icons/macbook-air-m1.png" }],
    ["universal", { screenMesh: "Screen_cornerAdjustable" }],
    ["macbook-air-2018", { hinge: { node: "Hinge", aberto: 0, fechado: 90 } }],
    ["macbook-pro-m3-14-inch", { hinge: { node: "Hinge", aberto: -90.81, fechado: 0 } }],
    ["iphone-16", { safeAreaTop: 0.0674 }],
    ["frametv", { hidden: true, pixelRatio: 1 }],
  ])("%s has the special fields of its row", (id, fields) => {
    expect(getDeviceModel(id)).toMatchObject(fields);
  });

  it("keys every side table by a real model id", () => {
    const ids = new Set(deviceModels.map((m) => m.id));
    const tables = [modelColors, brands, releaseYears].flatMap((t) => Object.keys(t));
    expect([...tables, ...wallpaperModels].filter((id) => !ids.has(id))).toEqual([]);
  });

  it("uses the kind's palette unless the model has its own colours", () => {
    expect(getDeviceModel("cleanphone").colors[0]).toEqual({ name: "Preto", hex: "#2B2B2E" });
    expect(getDeviceModel("generic-tablet").colors.map((c) => c.name)).toEqual([
      "Cinza espacial",
      "Prata",
      "Estelar",
      "Azul",
    ]);
    expect(getDeviceModel("iphone-17-pro").colors.map((c) => c.hex)).toEqual([
      "#F77E2D",
      "#E9E9EA",
      "#32374A",
    ]);
    expect(getDeviceModel("iphone-13-mini").colors).toEqual(getDeviceModel("iphone-13").colors);
  });
});

describe("lookup", () => {
  it("finds hidden models but pickers leave them out", () => {
    expect(getDeviceModel("iphone-8").name).toBe("iPhone 8");
    expect(pickerModels.some((m) => m.id === "iphone-8")).toBe(false);
    expect(pickerModels).toHaveLength(55);
  });

  it("fails on an unknown id with a message naming it", () => {
    expect(() => getDeviceModel("nokia-3310")).toThrow("Device model desconhecido: nokia-3310");
  });
});

describe("picker order", () => {
  it("lists newest first, undated last, ties by pt-BR name", () => {
    // The source rows are written in picker order, so the sort must reproduce them.
    const expected = catalogEntries.filter((e) => !e.hidden).map((e) => e.id);
    expect(pickerModels.map((m) => m.id)).toEqual(expected);
    expect(pickerModels[0].id).toBe("iphone-18-pro");
    expect(pickerModels[1].id).toBe("iphone-18-pro-max");
    expect(pickerModels.at(-1)?.id).toBe("simple-universal");
  });

  it("knows brands and years", () => {
    expect(brandOf("iphone-18-pro")).toBe("generico");
    expect(brandOf("9-pro")).toBe("oneplus");
    expect(brandOf("no-such-model")).toBe("generico");
    expect(releaseYear("iphone-18-pro")).toBe(2026);
    expect(releaseYear("cleanphone")).toBeUndefined();
  });
});

describe("screen sizes", () => {
  it("takes the aspect from the screen size", () => {
    expect(screenAspect(getDeviceModel("phone-display"))).toBeCloseTo(7.433 / 15.445, 12);
  });

  it("falls back to the body less the bezel without a screen size", () => {
    const { screenSize: _omit, ...rest } = getDeviceModel("iphone-17-pro");
    expect(screenAspect(rest)).toBeCloseTo((7.285 - 0.618) / (15.009 - 0.618), 12);
  });

  it.each([
    ["iphone-17-pro", 1206, 2619],
    ["macbook-pro-m3-14-inch", 3024, 1974],
  ])("crops pictures for %s to %i × %i", (id, width, height) => {
    expect(screenOutputSize(getDeviceModel(id))).toEqual({ width, height });
  });

  it("has no cover screens and knows which models are articulated", () => {
    expect(deviceModels.every((m) => coverScreenSize(m) === undefined)).toBe(true);
    expect(
      coverScreenSize({
        ...getDeviceModel("iphone-17-pro"),
        cover: { mesh: "Cover", uvFlip: "v", screen: { width: 100, height: 200 } },
      }),
    ).toEqual({ width: 100, height: 200 });
    expect(deviceModels.filter(isArticulated).map((m) => m.category)).toEqual(
      Array(9).fill("laptop"),
    );
    expect(isArticulated({ ...getDeviceModel("iphone-17-pro"), fold: { clip: "Fold" } })).toBe(
      true,
    );
  });
});

describe("factory wallpapers", () => {
  it.each([
    ["(PRODUCT)RED", "product-red"],
    ["Titânio preto", "titanio-preto"],
    ["Azul-Pacífico", "azul-pacifico"],
    ["  Preto Meia-Noite  ", "preto-meia-noite"],
  ])("slug(%s) is %s", (name, expected) => {
    expect(slug(name)).toBe(expected);
  });

  it("gives 42 models wallpapers with the listed exceptions", () => {
    expect(deviceModels.filter((m) => m.defaultScreen)).toHaveLength(42);
    expect(getDeviceModel("iphone-11-pro").screensByColor).toEqual({
      "#fad7bd": "/wallpapers/iphone-11-pro--dourado.webp",
    });
    // The first colour has no wallpaper, so the first one listed stands in.
    expect(getDeviceModel("iphone-11-pro").defaultScreen).toBe(
      "/wallpapers/iphone-11-pro--dourado.webp",
    );
    expect(getDeviceModel("iphone12-2020").screensByColor?.["#f6f2ef"]).toBeUndefined();
    expect(getDeviceModel("iphone-8").defaultScreen).toBeUndefined();
    expect(getDeviceModel("iphone-8").screensByColor).toBeUndefined();
  });

  it("resolves nothing until the folder is known", () => {
    expect(factoryWallpaper(getDeviceModel("iphone-17-pro"))).toBeUndefined();
  });

  it("looks colours up case-insensitively and falls back to the default", () => {
    setWallpaperFolder((name) => `asset://localhost/w/${name}`);
    const iphone12 = getDeviceModel("iphone12-2020");
    expect(factoryWallpaper(iphone12, "#F6F2EF")).toBe(
      "asset://localhost/w/iphone12-2020--preto.webp",
    );
    const pro = getDeviceModel("iphone-16-pro");
    expect(factoryWallpaper(pro, "#BFA48F")).toBe(
      "asset://localhost/w/iphone-16-pro--titanio-deserto.webp",
    );
    expect(factoryWallpaper(pro, "#bfa48f")).toBe(factoryWallpaper(pro, "#BFA48F"));
    expect(factoryWallpaper(getDeviceModel("universal"), "#2B2B2E")).toBeUndefined();
  });

  it("connects to the shell's folder and asks it to fetch every file once", async () => {
    const sync = vi.fn(() => Promise.reject(new Error("offline")));
    const ok = await connectWallpaperFolder(
      {
        wallpapersDir: async () => "/data/wallpapers",
        wallpapersSync: sync,
        fileUrl: (p) => `file:${p}`,
      },
      wallpaperFileNames(),
    );
    expect(ok).toBe(true);
    const names = sync.mock.calls[0] as unknown as [string[]];
    expect(new Set(names[0]).size).toBe(names[0].length);
    expect(names[0]).toContain("iphone-15-pro--titanio-azul.webp");
    expect(factoryWallpaper(getDeviceModel("pixel-4a"))).toBe(
      "file:/data/wallpapers/pixel-4a--just-black.webp",
    );
  });

  // A screen asks for its picture as soon as the folder is known, before a fresh folder holds
  // it; the only way it learns the file has arrived is the second call once the sync settles.
  it.each([
    ["fetched", (finish: Deferred) => finish.resolve(3)],
    ["failed", (finish: Deferred) => finish.reject(new Error("offline"))],
  ])("tells the listeners again once the sync has %s", async (_, settle) => {
    const finish = deferred();
    const heard = vi.fn();
    const stop = subscribeWallpaperFolder(heard);
    try {
      await connectWallpaperFolder(
        {
          wallpapersDir: async () => "/data/wallpapers",
          wallpapersSync: () => finish.promise,
          fileUrl: (p) => p,
        },
        ["a.webp"],
      );
      expect(heard).toHaveBeenCalledTimes(1);
      settle(finish);
      await vi.waitFor(() => expect(heard).toHaveBeenCalledTimes(2));
    } finally {
      stop();
    }
  });

  it("stays silent when the folder was replaced before the sync settled", async () => {
    const finish = deferred();
    const heard = vi.fn();
    const stop = subscribeWallpaperFolder(heard);
    try {
      await connectWallpaperFolder(
        {
          wallpapersDir: async () => "/data/wallpapers",
          wallpapersSync: () => finish.promise,
          fileUrl: (p) => p,
        },
        ["a.webp"],
      );
      setWallpaperFolder(null);
      finish.resolve(1);
      await finish.promise;
      await Promise.resolve();
      expect(heard).toHaveBeenCalledTimes(2);
    } finally {
      stop();
    }
  });

  // On a fresh machine the whole folder takes seconds to fetch; a shown screen must not wait.
  it("asks for a shown screen's wallpaper on its own, once, before or after connecting", async () => {
    const finishAll = deferred();
    const sync = vi.fn((names: string[]) =>
      names.length > 1 ? finishAll.promise : Promise.resolve(1),
    );
    const heard = vi.fn();
    const stop = subscribeWallpaperFolder(heard);
    try {
      wantWallpaper("/wallpapers/shown-early.webp");
      await connectWallpaperFolder(
        { wallpapersDir: async () => "/data/wallpapers", wallpapersSync: sync, fileUrl: (p) => p },
        ["shown-early.webp", "shown-later.webp", "other.webp"],
      );
      wantWallpaper("/wallpapers/shown-later.webp");
      wantWallpaper("/wallpapers/shown-later.webp");
      expect(sync.mock.calls.map(([names]) => names)).toEqual([
        ["shown-early.webp", "shown-later.webp", "other.webp"],
        ["shown-early.webp"],
        ["shown-later.webp"],
      ]);
      // Each arrival is heard while the whole folder is still being fetched.
      await vi.waitFor(() => expect(heard).toHaveBeenCalledTimes(3));
      finishAll.resolve(3);
      await vi.waitFor(() => expect(heard).toHaveBeenCalledTimes(4));
      // Asked again (the service was unreachable), the shown ones go out on their own again.
      sync.mockClear();
      refetchWallpapers();
      expect(sync.mock.calls.map(([names]) => names)).toEqual([
        ["shown-early.webp", "shown-later.webp", "other.webp"],
        ["shown-early.webp"],
        ["shown-later.webp"],
      ]);
    } finally {
      stop();
    }
  });

  it("shows no wallpapers when the folder cannot be found", async () => {
    setWallpaperFolder((name) => name);
    const ok = await connectWallpaperFolder(
      {
        wallpapersDir: () => Promise.reject(new Error("no")),
        wallpapersSync: vi.fn(),
        fileUrl: (p) => p,
      },
      [],
    );
    expect(ok).toBe(false);
    expect(factoryWallpaper(getDeviceModel("pixel-4a"))).toBeUndefined();
  });
});
