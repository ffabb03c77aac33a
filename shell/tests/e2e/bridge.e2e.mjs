// The command bridge, events, windows and the asset scheme.
import { mkdirSync, symlinkSync } from "node:fs";

export default {
  page: "bridge.html",
  prepare({ home }) {
    // A link inside the home folder that leads outside it.
    mkdirSync(home + "/fora", { recursive: true });
    symlinkSync("/etc/hostname", home + "/fora/hostname");
  },
};
