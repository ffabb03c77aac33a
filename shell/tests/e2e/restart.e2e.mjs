// Restart: the process replaces itself and loads the interface again; the
// page's local storage survives (it lives under the data folder).
export default {
  page: "restart.html",
  timeoutMs: 60000,
};
