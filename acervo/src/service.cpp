/*
 * Answers the HTTP requests for the manifest, the model files and the wallpapers from one library
 * folder. The manifest and file handlers load the faults file on each request, so a test can
 * change the behaviour while the server runs. File bodies go through send_file(), which reads from
 * an open descriptor while the response is being written. The port must already be bound when the
 * routes are installed, because host and port are copied into the fallback address. Listener lets
 * another thread end the accept loop at any time.
 */
#include "service.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "faults.hpp"
#include "library.hpp"

namespace acervo {
namespace {

constexpr std::size_t kChunk = 1024 * 1024;
constexpr std::size_t kSlowChunk = 64 * 1024;

const char* const kErrorPage =
    "<!doctype html><html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>Internal Server Error</h1><p>The server could not complete the request.</p>"
    "</body></html>\n";

void error_page(httplib::Response& res) {
  res.status = 500;
  res.set_content(kErrorPage, "text/html; charset=utf-8");
}

// The address clients used to reach us, so manifest URLs work whether they
// came through 127.0.0.1, localhost or another interface. Anything but a
// plain host[:port] falls back to the bound address.
std::string base_url(const httplib::Request& req, const std::string& fallback) {
  // A missing header reads as an empty string, which fails the check below and selects the
  // fallback.
  const auto host = req.get_header_value("Host");
  const bool plain =
      !host.empty() && host.size() < 256 && std::all_of(host.begin(), host.end(), [](char c) {
        // The cast is needed because isalnum() is undefined for negative char values. Brackets and
        // colons are let through for IPv6 hosts such as "[::1]:80".
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
               c == '[' || c == ']';
      });
  return "http://" + (plain ? host : fallback);
}

// An open file shared by the chunks of one response.
struct OpenFile {
  int fd = -1;
  std::size_t size = 0;
  // Runs when the last shared_ptr is dropped, so the descriptor is closed however the transfer
  // ended.
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

std::shared_ptr<OpenFile> open_file(const std::filesystem::path& path) {
  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Returning here drops the only reference, so a descriptor that did open is closed by the
  // destructor. The S_ISREG test matters because open() with O_RDONLY also succeeds on a
  // directory.
  if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  file->size = static_cast<std::size_t>(st.st_size);
  return file;
}

// Streams a file straight from disk in chunks (nothing is loaded up front, so
// the first byte leaves at once), applying the fault asked for: "truncate"
// hangs up halfway, "slow" pauses between small chunks, "corrupt" flips
// bytes from a third of the way on, keeping the length.
bool send_file(httplib::Response& res, const std::filesystem::path& path,
               const std::string& content_type, const std::string& fault, int slow_ms) {
  auto file = open_file(path);
  if (!file) return false;
  const std::size_t total = file->size;
  // An empty file has no byte to flip, so one byte is sent instead to make the content differ.
  if (total == 0 && fault == "corrupt") {
    res.set_content("x", content_type);
    return true;
  }
  // With 100000 bytes, "truncate" stops at 50000 while the response still announces 100000.
  const std::size_t stop_at = fault == "truncate" ? total / 2 : total;
  const bool slow = fault == "slow";
  const bool corrupt = fault == "corrupt";
  const std::size_t chunk = slow ? kSlowChunk : kChunk;
  // The provider runs after this function has returned, so it captures the shared_ptr to keep the
  // file open and copies of the other settings.
  res.set_content_provider(total, content_type,
                           [file, stop_at, slow, slow_ms, corrupt, chunk](
                               std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             if (offset >= stop_at)
                               return false;  // hang up: the client sees a short body
                             std::size_t n = std::min({length, chunk, stop_at - offset});
                             std::string buffer(n, '\0');
                             // pread() takes the offset from the caller and keeps no position
                             // between calls. A short read is fine, since the next call continues
                             // from the new offset; zero bytes means the file shrank meanwhile,
                             // and the transfer is given up.
                             ssize_t got =
                                 ::pread(file->fd, buffer.data(), n, static_cast<off_t>(offset));
                             if (got <= 0) return false;
                             buffer.resize(static_cast<std::size_t>(got));
                             if (corrupt) {
                               // Positions count from the start of the file, not of the buffer, so
                               // the same bytes change however the body is split. For 8 bytes,
                               // from is 2 and only index 2 is flipped, since the next candidate
                               // would be 999. XOR with a non-zero value changes the byte in every
                               // case.
                               const std::size_t from = file->size / 3;
                               for (std::size_t i = 0; i < buffer.size(); ++i) {
                                 const std::size_t at = offset + i;
                                 if (at >= from && (at - from) % 997 == 0) buffer[i] ^= 0x5a;
                               }
                             }
                             if (slow && slow_ms > 0)
                               std::this_thread::sleep_for(std::chrono::milliseconds(slow_ms));
                             return sink.write(buffer.data(), buffer.size());
                           });
  return true;
}

}  // namespace

std::string host_port(const std::string& host, int port) {
  // front() is read only after a colon was found, so an empty host is never dereferenced. A host
  // already in brackets is left as it is.
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

void install_routes(httplib::Server& server, const Options& options) {
  // The handlers hold this pointer by value, so the library outlives this function and its digest
  // cache serves later requests too.
  auto library = std::make_shared<Library>(options.library);
  const auto faults_path =
      options.faults.empty() ? options.library / "faults.json" : options.faults;
  const std::string bound = host_port(options.host, options.port);

  server.Get("/modelos/manifesto",
             [library, faults_path, bound](const httplib::Request& req, httplib::Response& res) {
               const auto faults = Faults::load(faults_path);
               if (faults.manifest == "error-page") return error_page(res);
               if (faults.manifest == "garbage") {
                 return res.set_content("<html>not a manifest</html>", "application/json");
               }
               const auto base = base_url(req, bound);
               auto manifest = nlohmann::ordered_json::array();
               for (const auto& file : library->models()) {
                 nlohmann::ordered_json entry;
                 entry["modelo"] = file.id;
                 entry["versao"] = file.version;
                 if (faults.manifest != "missing-field") entry["sha256"] = file.sha256;
                 // Only the announced number changes; the file and its digest stay real.
                 // "quarter-size" turns 100000 into 25000, rounding down.
                 entry["tamanho"] = faults.manifest == "zero-size"       ? 0
                                    : faults.manifest == "negative-size" ? -1
                                    : faults.manifest == "quarter-size"  ? file.size / 4
                                                                         : file.size;
                 entry["url"] = base + "/modelos/arquivo/" + file.id + ".glb";
                 manifest.push_back(std::move(entry));
               }
               res.set_header("Cache-Control", "no-cache");
               res.set_content(manifest.dump(), "application/json");
             });

  // The pattern lets through only the characters valid_model_id() accepts, so no slash or dot from
  // the request ends up in the path.
  server.Get(R"(/modelos/arquivo/([A-Za-z0-9_-]+)\.glb)",
             [library, faults_path](const httplib::Request& req, httplib::Response& res) {
               const std::string id = req.matches[1];
               const auto faults = Faults::load(faults_path);
               // Without an entry the fault is an empty string, which matches none of the fault
               // names and gives a normal answer.
               const auto fault = faults.models.count(id) ? faults.models.at(id) : "";
               if (fault == "error-page") return error_page(res);
               if (!send_file(res, library->models_dir() / (id + ".glb"), "model/gltf-binary",
                              fault, faults.slow_ms)) {
                 res.status = 404;
                 res.set_content("modelo não encontrado\n", "text/plain; charset=utf-8");
               }
             });

  server.Get(R"(/baixar/wallpapers/([^/]+))",
             [library, faults_path](const httplib::Request& req, httplib::Response& res) {
               const std::string name = req.matches[1];
               // The pattern only keeps slashes out; this check also refuses "..", a leading dot
               // and characters outside the plain alphabet before a path is built.
               if (!valid_wallpaper_name(name)) {
                 res.status = 404;
                 return;
               }
               const auto faults = Faults::load(faults_path);
               const auto fault = faults.wallpapers.count(name) ? faults.wallpapers.at(name) : "";
               if (fault == "error-page") return error_page(res);
               const auto type = name.ends_with(".webp")  ? "image/webp"
                                 : name.ends_with(".png") ? "image/png"
                                                          : "application/octet-stream";
               if (!send_file(res, library->wallpapers_dir() / name, type, fault, faults.slow_ms)) {
                 res.status = 404;
               }
             });

  // The update feed: there is never an update to offer from a local library.
  server.Get(R"(/atualizacao/estavel/[^/]+/[^/]+/[^/]+)",
             [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // Requests are served by several threads, so the lock keeps each log line whole.
    static std::mutex log_mutex;
    std::lock_guard lock(log_mutex);
    std::cerr << "acervo: " << req.remote_addr << " " << req.method << " " << req.path << " "
              << res.status << std::endl;
  });
}

bool Listener::run() {
  const bool ok = server_.listen_after_bind();
  // Set only after the loop has returned, and also when it failed, because stop() waits for
  // nothing else.
  ended_ = true;
  return ok;
}

void Listener::stop() {
  // Repeats the stop every 5 ms, as one sent too early has no effect. It does not return unless
  // run() is called at some point, so a caller must not wait here before giving run() its turn.
  while (!ended_.load()) {
    server_.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace acervo
