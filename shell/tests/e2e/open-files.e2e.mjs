// Project files from the command line and from a second launch, which hands
// them to the running instance over the session bus.
import { spawnSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";

export default {
  page: "open-files.html",
  prepare({ home }) {
    for (const name of ["um.pravelin", "dois.pravelin", "com espaço.pravelin", "a.vesk3d", "b.pravelin"]) {
      writeFileSync(`${home}/${name}`, "{}");
    }
  },
  args: ({ home }) => [
    `${home}/falta.pravelin`,
    `${home}/um.PRAVELIN`,
    `${home}/um.pravelin`,
    `${home}/dois.pravelin`,
  ],
  actions: {
    // Starts a second Pravelin with these files; it must hand them over and exit at once.
    // Its bus writer is slowed down (when the shim is built), so a launch that exits before
    // its request is written fails here every time.
    launch({ shellBin, env }, files) {
      const slow = process.env.PRAVELIN_SLOW_BUS;
      const launchEnv = slow && existsSync(slow) ? { ...env, LD_PRELOAD: slow } : env;
      const r = spawnSync(shellBin, files, { env: launchEnv, timeout: 20000, encoding: "utf8" });
      return { status: r.status, signal: r.signal, stderr: r.stderr };
    },
  },
};
