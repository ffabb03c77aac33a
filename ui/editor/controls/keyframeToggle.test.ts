import { describe, expect, it } from "vitest";
import { createEditorStore } from "../../model/editorStore";
import { keyedAtPlayhead, togglePaths } from "./keyframeState";

describe("keyframe toggle state", () => {
  // A key on the camera's vertical position at 1 s, in a 60 fps project (half a frame is 8.3 ms).
  const store = createEditorStore();
  store.getState().setDuration(5);
  store.getState().addKeyframe("camera", "position.1", 1, 2);
  const { project } = store.getState();

  it.each<[string, number, string | undefined, string | undefined, boolean]>([
    ["the keyed path at its time", 1, "position.1", undefined, true],
    ["within half a frame", 1.008, "position.1", undefined, true],
    ["beyond half a frame", 1.009, "position.1", undefined, false],
    ["another path of the group", 1, "position.0", undefined, false],
    ["the group holding the path", 1.005, undefined, "position", true],
    ["another group", 1, undefined, "rotation", false],
    ["an unknown group", 1, undefined, "nothing", false],
  ])("%s", (_name, playhead, path, group, keyed) => {
    expect(keyedAtPlayhead(project, playhead, "camera", togglePaths("camera", path, group))).toBe(
      keyed,
    );
  });

  it("follows the project's frame rate", () => {
    store.getState().setFps(10);
    expect(keyedAtPlayhead(store.getState().project, 1.04, "camera", ["position.1"])).toBe(true);
  });
});
