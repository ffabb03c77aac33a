import { describe, expect, it } from "vitest";
import { relativeDate } from "./relativeDate";

// Local times, so the table reads the same in every time zone.
const now = new Date(2025, 5, 14, 15, 30);
const at = (y: number, m: number, d: number, h: number, min: number) =>
  new Date(y, m, d, h, min).toISOString();

describe("relativeDate", () => {
  it.each([
    ["today", at(2025, 5, 14, 8, 0), "pt", "hoje, 08:00"],
    ["today just after midnight", at(2025, 5, 14, 0, 1), "pt", "hoje, 00:01"],
    ["yesterday at 09:05", at(2025, 5, 13, 9, 5), "pt", "ontem, 09:05"],
    ["yesterday late in the evening", at(2025, 5, 13, 23, 59), "en", "yesterday, 11:59 PM"],
    ["today in English", at(2025, 5, 14, 9, 5), "en", "today, 09:05 AM"],
    ["another day this year", at(2025, 2, 5, 10, 0), "pt", "5 de mar., 10:00"],
    ["another day this year in English", at(2025, 2, 5, 10, 0), "en", "Mar 5, 10:00 AM"],
    ["last year shows the year", at(2024, 11, 31, 18, 45), "pt", "31 de dez. de 2024, 18:45"],
    ["last year in English", at(2024, 11, 31, 18, 45), "en", "Dec 31, 2024, 06:45 PM"],
    ["a time in the future is a plain date", at(2025, 5, 20, 12, 0), "pt", "20 de jun., 12:00"],
  ] as const)("%s", (_name, iso, idioma, text) => {
    expect(relativeDate(iso, idioma, now)).toBe(text);
  });

  it("counts calendar days, not 24-hour spans", () => {
    const lateNight = new Date(2025, 5, 14, 0, 10);
    expect(relativeDate(at(2025, 5, 13, 23, 50), "pt", lateNight)).toBe("ontem, 23:50");
    expect(relativeDate(at(2025, 5, 12, 23, 50), "pt", lateNight)).toBe("12 de jun., 23:50");
    // Across a daylight-saving change the night before is 23 hours long in some zones.
    const afterShift = new Date(2025, 2, 31, 10, 0);
    expect(relativeDate(at(2025, 2, 30, 1, 0), "pt", afterShift)).toBe("ontem, 01:00");
  });

  it.each([["not a date"], [""], [null], [undefined]])("gives nothing for %s", (iso) => {
    expect(relativeDate(iso, "pt", now)).toBe("");
    expect(relativeDate(iso, "en", now)).toBe("");
  });
});
