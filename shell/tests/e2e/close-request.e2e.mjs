// Closing the main window while the page intercepts close requests: the page
// is told and may keep the window; once it lets go, the window closes and,
// being the last one, ends the application with status 0.
export default {
  page: "close-request.html",
  waitForExit: true,
  timeoutMs: 30000,
  check({ status, exited }) {
    return [{ name: "the application ends with status 0", ok: exited && status === 0, detail: `status ${status}` }];
  },
};
