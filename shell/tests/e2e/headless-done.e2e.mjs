// A headless run: the job is handed over once, and "export_done" prints the
// result line and ends the application with its status.
export default {
  page: "headless-done.html",
  args: ({ home }) => ["--fps", "24", "--export", home + "/saida.mov", "--height", "720p"],
  waitForExit: true,
  check({ stdout, status, exited }) {
    return [
      { name: "exits with status 1", ok: exited && status === 1, detail: `status ${status}` },
      {
        name: "prints the error line",
        ok: stdout.split("\n").includes("erro falhou de propósito"),
        detail: JSON.stringify(stdout.slice(-400)),
      },
    ];
  },
};
