/**
 * Where a start's time goes: moments since the page began loading (performance.now()), each
 * noted once, in order. A headless run logs them when its frame loop starts, so a slow start
 * can be taken apart: the page and its code, the interface's first mount, the project, the
 * scene, the models and pictures, the wait for a steady scene.
 */
const marks: [string, number][] = [];

/** Notes `name` at this moment, unless it was noted before. */
export function markStart(name: string, at = performance.now()) {
  if (!marks.some(([n]) => n === name)) marks.push([name, at]);
}

/** The page and its script as the browser fetched them, then every mark, in milliseconds. */
export function startMarksLine(): string {
  const loaded: [string, number][] = [];
  const nav = performance.getEntriesByType("navigation")[0] as
    PerformanceNavigationTiming | undefined;
  if (nav) loaded.push(["página", nav.responseEnd]);
  const script = performance
    .getEntriesByType("resource")
    .find((e) => e.name.endsWith(".js") && e.name.includes("/assets/")) as
    PerformanceResourceTiming | undefined;
  if (script) loaded.push(["script baixado", script.responseEnd]);
  return [...loaded, ...marks].map(([n, t]) => `${n}=${Math.round(t)}`).join(", ");
}
