/**
 * The one random generator of the tests: seeded, so a run that fails can be repeated and its
 * input pinned as a case of its own. Park–Miller (MINSTD, multiplier 48271); values in [0, 1).
 */
export function seededRandom(seed: number): () => number {
  let state = Math.floor(Math.abs(seed)) % 2147483647 || 1;
  return () => {
    state = (state * 48271) % 2147483647;
    return (state - 1) / 2147483646;
  };
}
