// The command bridge, events, windows and the asset scheme.
import { mkdirSync, symlinkSync } from "node:fs";

export default {
  page: "bridge.html",
  timeoutMs: 120000,
  // Nothing listens there: model calls fail at once instead of reaching a real service.
  // The fallback must not reveal the main window before the app_ready test
  // looks, however slow the machine is.
  env: { PRAVELIN_API_BASE: "http://127.0.0.1:9", PRAVELIN_FALLBACK_MS: "600000" },
  prepare({ home }) {
    // A link inside the home folder that leads outside it.
    mkdirSync(home + "/fora", { recursive: true });
    symlinkSync("/etc/hostname", home + "/fora/hostname");
  },
};
