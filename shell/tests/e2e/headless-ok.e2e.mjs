// A headless run that succeeds: every flag reaches the job (only the first of
// a repeated flag counts), "export_done" prints "ok <path>" and the application
// ends with status 0.
export default {
  page: "headless-ok.html",
  args: ({ home }) => [
    "--export",
    home + "/saída final.webm",
    "--format",
    "webm-alpha",
    "--height",
    "720",
    "--fps",
    "24",
    "--fps",
    "50",
    "--export",
    home + "/segundo.mov",
  ],
  waitForExit: true,
  check({ home, stdout, status, exited }) {
    return [
      {
        name: "exits with status 0",
        ok: exited && status === 0,
        detail: `status ${status}`,
      },
      {
        name: "prints the ok line",
        ok: stdout.split("\n").includes(`ok ${home}/saída final.webm`),
        detail: JSON.stringify(stdout.slice(-400)),
      },
    ];
  },
};
