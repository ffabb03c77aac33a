// The HTTP routes of the model service.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

namespace httplib {
class Server;
}

namespace acervo {

struct Options {
  std::string host = "127.0.0.1";
  int port = 47180;  // 0: let the system choose, and print the chosen port
  std::filesystem::path library;
  std::filesystem::path faults;  // empty: <library>/faults.json
};

// "host:port" as an address names it: an IPv6 address goes in brackets
// ("[::1]:47180"), so URLs built from it are valid.
std::string host_port(const std::string& host, int port);

// Installs the routes and the one-line-per-request log on `server`.
void install_routes(httplib::Server& server, const Options& options);

// Runs a bound server's accept loop until stop(). The server alone ignores a
// stop that comes before its loop has started; this one keeps asking until
// the loop has ended, so a stop asked for at any moment is never lost.
class Listener {
 public:
  explicit Listener(httplib::Server& server) : server_(server) {}
  // listen_after_bind(); false when the loop failed.
  bool run();
  // From any thread; returns once run() has returned.
  void stop();

 private:
  httplib::Server& server_;
  std::atomic<bool> ended_{false};
};

}  // namespace acervo
