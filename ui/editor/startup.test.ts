import { afterEach, expect, it, vi } from "vitest";
import { exportShell } from "../export/bridge";
import { APP_READY_DELAY_MS, startShellDuties } from "./startup";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

it("outside the shell nothing starts", () => {
  const fetchSpy = vi.fn();
  vi.stubGlobal("fetch", fetchSpy);
  vi.useFakeTimers();
  startShellDuties()();
  vi.advanceTimersByTime(5000);
  expect(fetchSpy).not.toHaveBeenCalled();
  expect(exportShell().available()).toBe(false);
});

it("inside the shell: app_ready once, 900 ms after the first mount", async () => {
  vi.stubGlobal("window", {
    __PRAVELIN__: { label: "main", listen: () => 1, unlisten: () => {}, emit: () => {} },
    addEventListener: () => {},
    removeEventListener: () => {},
  });
  const urls: string[] = [];
  vi.stubGlobal("fetch", async (url: string) => {
    urls.push(url);
    return new Response("null", { headers: { "Content-Type": "application/json" } });
  });
  vi.useFakeTimers();

  // A development double mount: the first cleanup undoes the pending call.
  const cleanup = startShellDuties();
  cleanup();
  startShellDuties();
  startShellDuties();
  const readyCalls = () => urls.filter((u) => u === "ipc://localhost/app_ready").length;
  vi.advanceTimersByTime(APP_READY_DELAY_MS - 1);
  expect(readyCalls()).toBe(0);
  vi.advanceTimersByTime(1);
  expect(readyCalls()).toBe(1);
  vi.advanceTimersByTime(10_000);
  expect(readyCalls()).toBe(1);
  expect(exportShell().available()).toBe(true);
});
