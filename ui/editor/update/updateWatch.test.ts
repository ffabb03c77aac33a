import { describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import type { UpdateOffer } from "../../shell/updater";
import {
  CHECK_INTERVAL_MS,
  FIRST_CHECK_DELAY_MS,
  notesPreview,
  startUpdateWatch,
  type UpdateState,
  type WatchDeps,
} from "./updateWatch";

const offer: UpdateOffer = { version: "0.1.9", notes: "n", pub_date: "d" };

/** Runs the watch against answers given in order; records timers and logs. */
async function watch(answers: (UpdateOffer | null | Error)[]) {
  const store = createStore<UpdateState>()(() => ({ offer: null }));
  const delays: number[] = [];
  const logs: string[] = [];
  let pending: (() => void) | null = null;
  const deps: WatchDeps = {
    check: async () => {
      const answer = answers.shift();
      if (answer instanceof Error) throw answer;
      return answer ?? null;
    },
    setTimer: (run, ms) => {
      delays.push(ms);
      pending = run;
      return delays.length;
    },
    clearTimer: () => {
      pending = null;
    },
    log: (message) => logs.push(message),
  };
  const stop = startUpdateWatch(deps, store);
  while (pending) {
    const run: () => void = pending;
    pending = null;
    run();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  stop();
  return { offer: store.getState().offer, delays, logs };
}

describe("update watch", () => {
  it.each([
    { answers: [offer], delays: [FIRST_CHECK_DELAY_MS], found: true, logged: 0 },
    {
      answers: [null, null, offer],
      delays: [FIRST_CHECK_DELAY_MS, CHECK_INTERVAL_MS, CHECK_INTERVAL_MS],
      found: true,
      logged: 0,
    },
    {
      answers: [new Error("offline"), offer],
      delays: [FIRST_CHECK_DELAY_MS, CHECK_INTERVAL_MS],
      found: true,
      logged: 1,
    },
  ])("checks at start, then every 360 minutes until one is found", async (c) => {
    const result = await watch(c.answers);
    expect(result.delays).toEqual(c.delays);
    expect(result.offer !== null).toBe(c.found);
    expect(result.logs).toEqual(Array(c.logged).fill("[atualização] não foi possível verificar:"));
  });

  it("cuts the notes to three lines", () => {
    expect(notesPreview("a\nb\r\nc\nd\n")).toBe("a\nb\nc");
    expect(notesPreview("  só uma  ")).toBe("só uma");
  });
});
