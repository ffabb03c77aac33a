import { describe, expect, it } from "vitest";
import { FrameBudget, LEVELS } from "./frameBudget";

const options = { targetMs: 1000 / 30, settleMs: 150 };

/** Draws `n` moving frames 40 ms apart from `start`, each costing `ms`; returns the last plan. */
function move(budget: FrameBudget, n: number, ms: number, start = 0) {
  let plan = budget.plan(start, "change");
  for (let i = 0; i < n; i++) {
    plan = budget.plan(start + i * 40, "change");
    budget.cost(plan.level, ms);
  }
  return plan;
}

describe("FrameBudget", () => {
  it.each([
    // cost of a full frame, level moving frames settle on, what it gives up
    ["cheap frames stay at full quality", 12, 0, { scale: 1, shadows: true }],
    ["a frame twice the budget halves the pixels", 66, 2, { scale: 0.7, shadows: true }],
    [
      "a slow frame gives up the shadow and goes to a quarter",
      600,
      LEVELS.length - 1,
      { scale: 0.25, shadows: false },
    ],
  ])("%s", (_what, fullMs, level, drawn) => {
    const budget = new FrameBudget(options);
    // The cost scales with the pixels drawn.
    let plan = budget.plan(0, "change");
    for (let i = 1; i < 12; i++) {
      budget.cost(plan.level, Math.max(16, fullMs * LEVELS[plan.level].scale ** 2));
      plan = budget.plan(i * 40, "change");
    }
    expect(budget.currentLevel).toBeGreaterThanOrEqual(level);
    expect(budget.currentLevel).toBeLessThanOrEqual(level + 1);
    if (level === 0) expect(plan).toMatchObject({ ...drawn, full: true });
    else expect(plan.full).toBe(false);
    expect(LEVELS[budget.currentLevel].shadows).toBe(drawn.shadows);
  });

  it("comes back to full quality once frames are cheap again, a step at a time", () => {
    const budget = new FrameBudget(options);
    move(budget, 3, 500);
    const low = budget.currentLevel;
    expect(low).toBe(LEVELS.length - 1);
    move(budget, 3, 10, 1000);
    expect(budget.currentLevel).toBe(low - 1);
    move(budget, 60, 10, 2000);
    expect(budget.currentLevel).toBe(0);
  });

  it("draws the full-quality frame once nothing changed for the settle time", () => {
    const budget = new FrameBudget(options);
    move(budget, 3, 500);
    budget.plan(1000, "change");
    expect(budget.settleAt()).toBe(1150);
    // A settle timer that fired early (another change came since) does not draw full quality.
    expect(budget.plan(1100, "settle").full).toBe(false);
    expect(budget.plan(1250, "settle")).toMatchObject({ scale: 1, shadows: true, full: true });
    // A still frame asked for directly is full quality whatever moved just before.
    budget.plan(2000, "change");
    expect(budget.plan(2001, "still")).toMatchObject({ scale: 1, full: true });
    // Neither counts as a change: the next settle is still measured from the last change.
    expect(budget.settleAt()).toBe(2150);
  });

  it("does not step to a finer level on the cost of a frame drawn at another level", () => {
    const budget = new FrameBudget(options);
    move(budget, 3, 500);
    const low = budget.currentLevel;
    // Full-quality still frames that are cheap say nothing about moving frames at this level.
    for (let i = 0; i < 5; i++) budget.cost(0, 10);
    expect(budget.currentLevel).toBe(low);
  });
});
