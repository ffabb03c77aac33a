import { beforeEach, describe, expect, it } from "vitest";
import { editorStore } from "../../model/editorStore";
import {
  normaliseSiteAddress,
  ONLY_IN_APP,
  recordAvailable,
  recordingGeometry,
  setSiteShell,
  siteRecordingStatus,
  startSiteRecording,
} from "./recording";

const entry = { screen: { width: 1179, height: 2556 }, pixelRatio: 3, safeAreaTop: 0.0674 };

function shellAnswering(answer: () => Promise<unknown>) {
  const calls: { command: string; args?: Record<string, unknown> }[] = [];
  setSiteShell({
    available: () => true,
    invoke: (command, args) => {
      calls.push({ command, args });
      return answer();
    },
  });
  return calls;
}

describe("site recording", () => {
  beforeEach(() => {
    setSiteShell(null);
    siteRecordingStatus.setState({}, true);
  });

  it("normalises typed addresses", () => {
    const cases: [string, string | null][] = [
      ["  example.com/a ", "https://example.com/a"],
      ["HTTPS://Example.com", "HTTPS://Example.com"],
      ["http://127.0.0.1:8000", "http://127.0.0.1:8000"],
      ["ftp://x", "https://ftp://x"],
      ["   ", null],
    ];
    for (const [typed, url] of cases) expect(normaliseSiteAddress(typed)).toBe(url);
  });

  it("films the screen in points at its pixel density, keeping the safe area clear", () => {
    expect(recordingGeometry(entry)).toEqual({ width: 393, height: 852, scale: 3, safeTop: 57 });
    expect(recordingGeometry({ screen: { width: 2048, height: 2732 }, pixelRatio: 2 })).toEqual({
      width: 1024,
      height: 1366,
      scale: 2,
      safeTop: 0,
    });
  });

  it("ends every failure in the device's status, never busy", async () => {
    const device = editorStore.getState().project.devices[0].id;
    const before = editorStore.getState().project;

    await startSiteRecording(device, "example.com", entry);
    expect(siteRecordingStatus.getState()[device]).toEqual({
      url: "https://example.com",
      busy: false,
      error: ONLY_IN_APP,
    });
    expect(await recordAvailable()).toBe(false);

    const calls = shellAnswering(() => Promise.resolve({ not: "bytes" }));
    await startSiteRecording(device, "example.com", entry);
    expect(siteRecordingStatus.getState()[device].error).toBe("IPC devolveu [object Object]");
    expect(calls[0]).toEqual({
      command: "record_site",
      args: { url: "https://example.com", width: 393, height: 852, scale: 3, safeTop: 57 },
    });

    shellAnswering(() => Promise.reject("a página respondeu com o status HTTP 404"));
    await startSiteRecording(device, "http://127.0.0.1:9/404", entry);
    expect(siteRecordingStatus.getState()[device]).toEqual({
      url: "http://127.0.0.1:9/404",
      busy: false,
      error: "a página respondeu com o status HTTP 404",
    });
    expect(editorStore.getState().project).toBe(before);
  });

  it("starts one recording per device while busy", async () => {
    const waiting: ((v: unknown) => void)[] = [];
    const calls = shellAnswering(() => new Promise((resolve) => waiting.push(resolve)));
    const first = startSiteRecording("device-a", "a.test", entry);
    await startSiteRecording("device-a", "b.test", entry);
    const other = startSiteRecording("device-b", "b.test", entry);
    expect(calls.map((c) => c.args?.url)).toEqual(["https://a.test", "https://b.test"]);
    expect(siteRecordingStatus.getState()["device-a"].busy).toBe(true);
    for (const finish of waiting) finish(7); // not bytes: both end with an error
    await Promise.all([first, other]);
    expect(siteRecordingStatus.getState()["device-a"].busy).toBe(false);
  });

  it("asks the shell whether it can record", async () => {
    shellAnswering(() => Promise.resolve(true));
    expect(await recordAvailable()).toBe(true);
    shellAnswering(() => Promise.reject("falhou"));
    expect(await recordAvailable()).toBe(false);
  });
});
