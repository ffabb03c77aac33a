/**
 * "today, 09:05", "yesterday, 18:30", "5 Mar, 10:00" or, in an earlier year,
 * "5 Mar 2023, 10:00": when a project was last written, in the interface's locale.
 */
import { localeOf, translateTo, type Idioma } from "../../model/i18n";

const DAY_MS = 24 * 60 * 60 * 1000;

function localMidnight(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** Whole days between the local calendar dates of `then` and `now` (rounded over DST shifts). */
export function calendarDaysBetween(then: Date, now: Date): number {
  return Math.round((localMidnight(now) - localMidnight(then)) / DAY_MS);
}

/** The relative date of an ISO time; an invalid time gives an empty text. */
export function relativeDate(iso: string | null | undefined, idioma: Idioma, now = new Date()) {
  if (!iso) return "";
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  const locale = localeOf(idioma);
  const hora = date.toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit" });
  const days = calendarDaysBetween(date, now);
  if (days === 0) return translateTo(idioma, "hoje, {hora}", { hora });
  if (days === 1) return translateTo(idioma, "ontem, {hora}", { hora });
  const dia = date.toLocaleDateString(locale, {
    day: "numeric",
    month: "short",
    ...(date.getFullYear() !== now.getFullYear() && { year: "numeric" }),
  });
  return translateTo(idioma, "{dia}, {hora}", { dia, hora });
}
