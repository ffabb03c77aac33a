// A page that never says it is ready: the fallback closes the splash and
// shows the main window on its own (its delay shortened for the test).
export default {
  page: "splash-fallback.html",
  env: { PRAVELIN_FALLBACK_MS: "4000" },
};
