import { describe, expect, it } from "vitest";
import { createTool, toolDrag, type ToolPhase } from "./tool";

type Event = "down" | "refused" | "start" | "move" | "up" | "cancel";

/** Runs events through a tool that records its steps; returns the steps and the phase after each. */
function run(events: Event[]) {
  const calls: string[] = [];
  const phases: ToolPhase[] = [];
  const tool = createTool<boolean, number>((accept) =>
    accept
      ? {
          start: () => calls.push("start"),
          move: (at) => calls.push(`move ${at}`),
          end: () => calls.push("end"),
          click: () => calls.push("click"),
          abandon: () => calls.push("abandon"),
        }
      : null,
  );
  let n = 0;
  for (const e of events) {
    if (e === "down") tool.onPointerDown(true);
    else if (e === "refused") tool.onPointerDown(false);
    else if (e === "start") tool.onDragStart();
    else if (e === "move") tool.onPointerMove(++n);
    else if (e === "up") tool.onPointerUp();
    else tool.onCancel();
    phases.push(tool.phase);
  }
  return { calls, phases };
}

describe("pointer tool", () => {
  it.each<[string, Event[], string[], ToolPhase[]]>([
    [
      "drag",
      ["down", "start", "move", "move", "up"],
      ["start", "move 1", "move 2", "end"],
      ["pointing", "dragging", "dragging", "dragging", "idle"],
    ],
    ["click", ["down", "move", "up"], ["click"], ["pointing", "pointing", "idle"]],
    ["refused press", ["refused", "start", "move", "up"], [], ["idle", "idle", "idle", "idle"]],
    ["cancel while pointing", ["down", "cancel", "up"], ["abandon"], ["pointing", "idle", "idle"]],
    [
      "cancel while dragging",
      ["down", "start", "cancel", "move"],
      ["start", "end"],
      ["pointing", "dragging", "idle", "idle"],
    ],
    [
      "a second press ends the first drag",
      ["down", "start", "down", "up"],
      ["start", "end", "click"],
      ["pointing", "dragging", "pointing", "idle"],
    ],
    [
      "start twice",
      ["down", "start", "start", "up"],
      ["start", "end"],
      ["pointing", "dragging", "dragging", "idle"],
    ],
  ])("%s", (_, events, calls, phases) => {
    expect(run(events)).toEqual({ calls, phases });
  });

  it("reads a release as the end and a system cancel as a cancel", () => {
    const calls: string[] = [];
    const tool = createTool<null, number>(() => ({
      move: () => {},
      end: () => calls.push("end"),
      click: () => calls.push("click"),
      abandon: () => calls.push("abandon"),
    }));
    const handlers = toolDrag(tool, () => 0, 4);
    expect(handlers.threshold).toBe(4);
    tool.onPointerDown(null);
    handlers.onEnd!({ type: "pointercancel" } as PointerEvent);
    tool.onPointerDown(null);
    handlers.onClick!({ type: "pointerup" } as PointerEvent);
    tool.onPointerDown(null);
    handlers.onStart!({ x: 0, y: 0 }, null);
    handlers.onEnd!(null);
    expect(calls).toEqual(["abandon", "click", "end"]);
  });
});
