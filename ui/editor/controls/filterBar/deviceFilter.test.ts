import { describe, expect, it } from "vitest";
import { pickerModels } from "../../../model/catalog";
import { englishDictionary } from "../../../model/i18n";
import {
  filterCounts,
  filterModels,
  NO_FILTER,
  settleFilter,
  typeLabels,
  withBrand,
  withType,
  type DeviceFilter,
} from "./deviceFilter";

const models = pickerModels;
const filter = (over: Partial<DeviceFilter>): DeviceFilter => ({ ...NO_FILTER, ...over });
const names = (f: DeviceFilter) => filterModels(models, f).map((m) => m.name);

describe("filterCounts", () => {
  it("counts every picker model once per brand and once per type without a filter", () => {
    const { brands, types } = filterCounts(models, NO_FILTER);
    const total = (r: Record<string, number>) => Object.values(r).reduce((a, b) => a + b, 0);
    expect(total(brands)).toBe(models.length);
    expect(total(types)).toBe(models.length);
    expect(brands).toMatchObject({ microsoft: 1, oneplus: 1, google: 1 });
    // The nine generic frames and the two 2026 phones, which carry no brand entry.
    expect(brands.generico).toBe(11);
  });

  it("counts brands under the chosen type and types under the chosen brand", () => {
    const { brands, types } = filterCounts(models, filter({ brand: "apple", type: "laptop" }));
    expect(brands).toMatchObject({ apple: 8, microsoft: 1, samsung: 0, generico: 0 });
    expect(types).toMatchObject({ laptop: 8, desktop: 2, watch: 3, phone: 19, tablet: 4 });
  });

  it("applies the search, ignoring case, to both", () => {
    const { brands, types } = filterCounts(models, filter({ query: "GALAXY" }));
    expect(brands).toMatchObject({ samsung: 5, apple: 0 });
    expect(types).toMatchObject({ phone: 5, laptop: 0 });
  });
});

describe("settleFilter", () => {
  it.each<[string, DeviceFilter, DeviceFilter]>([
    [
      "a search matching no Microsoft model clears the brand",
      filter({ brand: "microsoft", query: "iphone" }),
      filter({ query: "iphone" }),
    ],
    [
      "a search matching no watch clears the type",
      filter({ type: "watch", query: "macbook" }),
      filter({ query: "macbook" }),
    ],
    [
      "brand and type with nothing left are both cleared",
      filter({ brand: "apple", type: "watch", query: "galaxy" }),
      filter({ query: "galaxy" }),
    ],
    [
      "a search that still matches keeps the choices",
      filter({ brand: "microsoft", type: "laptop", query: "surf" }),
      filter({ brand: "microsoft", type: "laptop", query: "surf" }),
    ],
    [
      "a search matching nothing at all leaves no choice behind",
      filter({ brand: "google", query: "zzz" }),
      filter({ query: "zzz" }),
    ],
  ])("%s", (_name, before, after) => {
    expect(settleFilter(models, before)).toEqual(after);
  });

  it("returns the same filter when nothing changes", () => {
    const f = filter({ brand: "apple" });
    expect(settleFilter(models, f)).toBe(f);
  });
});

describe("filterModels and choosing", () => {
  it("shows the models passing search, brand and type, in picker order", () => {
    expect(names(filter({ brand: "microsoft" }))).toEqual(["Surface Laptop 4"]);
    expect(names(filter({ brand: "apple", type: "watch" }))).toEqual([
      "Watch Ultra 2",
      "Watch Series 7 45 mm",
      "Watch Series 6 44 mm",
    ]);
    expect(names(filter({ query: "nothing like it" }))).toEqual([]);
  });

  it("choosing the chosen brand or type again clears it", () => {
    const apple = withBrand(NO_FILTER, "apple");
    expect(apple.brand).toBe("apple");
    expect(withBrand(apple, "apple").brand).toBeNull();
    expect(withBrand(apple, "samsung").brand).toBe("samsung");
    expect(withBrand(apple, null).brand).toBeNull();
    const phones = withType(apple, "phone");
    expect(phones).toMatchObject({ brand: "apple", type: "phone" });
    expect(withType(phones, "phone").type).toBeNull();
  });
});

it("every type label has its English text", () => {
  expect(typeLabels.filter((x) => !englishDictionary.has(x.label))).toEqual([]);
});
