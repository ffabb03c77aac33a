// A page that never says it is ready: the fallback closes the splash and
// shows the main window on its own (its delay shortened for the test).
const DELAY_MS = 4000;
let startedAt = 0;
let revealedAt = 0;

export default {
  page: "splash-fallback.html",
  env: { PRAVELIN_FALLBACK_MS: String(DELAY_MS) },
  prepare() {
    startedAt = Date.now();
  },
  actions: {
    revealed() {
      revealedAt = Date.now();
    },
  },
  check() {
    const after = revealedAt - startedAt;
    // Not before the delay; and not long after it (generous for a loaded machine).
    return [
      {
        name: `revealed ${after} ms after start, fallback ${DELAY_MS} ms`,
        ok: revealedAt > 0 && after >= DELAY_MS && after < DELAY_MS + 20000,
        detail: `${after} ms`,
      },
    ];
  },
};
