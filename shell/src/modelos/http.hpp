// Plain blocking HTTP GETs over libsoup 3, for the worker pool. Each Client
// owns its own session; no main loop is involved.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "common/gobject.hpp"
#include "common/result.hpp"

typedef struct _SoupSession SoupSession;

namespace pravelin::modelos {

struct Response {
  unsigned status = 0;
  std::string body;
};

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  using ChunkFn = std::function<void(const char* data, std::size_t size)>;

  // Sends a GET; `on_status` gets the status once headers arrived, then
  // `on_chunk` receives the body piece by piece. Fails with the library's own
  // error text: before `on_status` was called when the request could not be
  // sent (or no response came), after it when the body broke off.
  Status stream(const std::string& url, const std::function<void(unsigned)>& on_status,
                const ChunkFn& on_chunk);

  // A GET with the whole body in memory.
  Result<Response> get(const std::string& url);

 private:
  GPtr<SoupSession> session_;
};

}  // namespace pravelin::modelos
