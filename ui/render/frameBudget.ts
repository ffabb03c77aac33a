/**
 * The live viewport's frame budget. While things move (playback, scrubbing, orbiting, dragging,
 * a run of edits) frames are drawn at a lower resolution, chosen from what the frames before
 * cost, so that a frame fits the budget; when the resolution alone is not enough the shadow map
 * is left as it is while moving. Once nothing has changed for `settleMs` the frame is drawn again
 * at full quality.
 *
 * Pure: the caller gives the times and does the drawing.
 */
export interface FrameBudgetOptions {
  /** The time one frame may take while moving: 30 frames a second. */
  targetMs: number;
  /** How long after the last change the full-quality frame comes. */
  settleMs: number;
}

export const FRAME_BUDGET: FrameBudgetOptions = { targetMs: 1000 / 30, settleMs: 150 };

interface Level {
  /** Fraction of the full pixel ratio. */
  scale: number;
  /** Whether the shadow map may be drawn anew. */
  shadows: boolean;
}

/**
 * From full quality down: the resolution first, to half; then the shadow kept while moving;
 * then the resolution again, to a quarter.
 */
export const LEVELS: readonly Level[] = [
  { scale: 1, shadows: true },
  { scale: 0.85, shadows: true },
  { scale: 0.7, shadows: true },
  { scale: 0.6, shadows: true },
  { scale: 0.5, shadows: true },
  { scale: 0.5, shadows: false },
  { scale: 0.42, shadows: false },
  { scale: 0.35, shadows: false },
  { scale: 0.3, shadows: false },
  { scale: 0.25, shadows: false },
];

/** Frames under budget in a row before the next moving frame takes a finer level. */
const UNDER_BEFORE_FINER = 3;

export interface FramePlan {
  /** Fraction of the full pixel ratio to draw at. */
  scale: number;
  /** Whether the shadow map may be drawn anew when something that shapes it moved. */
  shadows: boolean;
  /** Whether this is a full-quality frame (no settle frame needs to follow it). */
  full: boolean;
  /** The level drawn at, to hand back with the frame's cost. */
  level: number;
}

export class FrameBudget {
  private level = 0;
  private under = 0;
  private lastChangeAt = -Infinity;

  constructor(private readonly options: FrameBudgetOptions = FRAME_BUDGET) {}

  /**
   * The plan for a frame drawn at `now`, asked for by a change, by the settle timer, or by
   * someone who wants a still frame at once.
   */
  plan(now: number, cause: "change" | "settle" | "still"): FramePlan {
    if (
      cause === "still" ||
      (cause === "settle" && now - this.lastChangeAt >= this.options.settleMs)
    )
      return { ...LEVELS[0], full: true, level: 0 };
    this.lastChangeAt = now;
    return { ...LEVELS[this.level], full: this.level === 0, level: this.level };
  }

  /** When the full-quality frame is due after the last change. */
  settleAt(): number {
    return this.lastChangeAt + this.options.settleMs;
  }

  /**
   * What a frame drawn at `level` cost: from its drawing to the next display frame. Over budget,
   * moving frames jump to the level whose pixels fit (the cost taken as all pixels); well under
   * it a few times running, they take one finer level.
   */
  cost(level: number, ms: number): void {
    const { targetMs } = this.options;
    if (ms > targetMs * 1.15) {
      this.under = 0;
      const perFullFrame = ms / LEVELS[level].scale ** 2;
      let next = Math.max(level + 1, this.level);
      while (next < LEVELS.length - 1 && LEVELS[next].scale ** 2 * perFullFrame > targetMs) next++;
      this.level = Math.min(LEVELS.length - 1, next);
    } else if (ms < targetMs * 0.75 && level === this.level) {
      if (++this.under >= UNDER_BEFORE_FINER) {
        this.under = 0;
        this.level = Math.max(0, this.level - 1);
      }
    } else {
      this.under = 0;
    }
  }

  /** The level moving frames are drawn at now. */
  get currentLevel(): number {
    return this.level;
  }
}
