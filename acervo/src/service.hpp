// The HTTP routes of the model service.
#pragma once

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

// Installs the routes and the one-line-per-request log on `server`.
void install_routes(httplib::Server& server, const Options& options);

}  // namespace acervo
