#include "modelos/store.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "common/files.hpp"
#include "common/gobject.hpp"
#include "common/sha256.hpp"
#include "lib/http.hpp"
#include "lib/text.hpp"

namespace pravelin::modelos {
namespace {

constexpr const char* kManifestFile = "manifesto.pvn";
constexpr const char* kModelSuffix = ".pvn";
// Never reserve more than this before the bytes actually arrive: the size in
// the manifest comes from outside.
constexpr std::int64_t kMaxReserve = std::int64_t{512} * 1024 * 1024;

// Digest of a file read in pieces, so a stale multi-megabyte cache file is not
// held in memory next to its replacement.
std::optional<std::string> file_digest(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Sha256 sha;
  std::vector<char> chunk(1 << 20);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (in.gcount() > 0) sha.update(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return sha.hex();
}

// Digests a buffer on a thread of its own while the download still fills it,
// so hashing overlaps the network instead of following it. The bytes must stay
// where they are (the buffer must not reallocate) until `finish` returns.
class ConcurrentDigest {
 public:
  explicit ConcurrentDigest(const std::uint8_t* base) : base_(base), thread_([this] { run(); }) {}
  ~ConcurrentDigest() { finish(); }
  ConcurrentDigest(const ConcurrentDigest&) = delete;
  ConcurrentDigest& operator=(const ConcurrentDigest&) = delete;

  // Bytes [0, size) are written and may be hashed.
  void publish(std::size_t size) {
    {
      std::lock_guard lock(mutex_);
      published_ = size;
    }
    wake_.notify_one();
  }
  // Hashes everything published, then stops; the digest continues inline.
  Sha256& finish() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        done_ = true;
      }
      wake_.notify_one();
      thread_.join();
    }
    return sha_;
  }

 private:
  void run() {
    std::size_t hashed = 0;
    for (;;) {
      std::size_t upto = 0;
      bool done = false;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return published_ > hashed || done_; });
        upto = published_;
        done = done_;
      }
      if (upto > hashed) sha_.update(base_ + hashed, upto - hashed);
      hashed = upto;
      if (done) return;
    }
  }

  const std::uint8_t* base_;
  Sha256 sha_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t published_ = 0;
  bool done_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

// Below this a second thread costs more than it saves.
constexpr std::size_t kConcurrentDigestFrom = 1024 * 1024;

bool exists_entry(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A path segment is written into the URL percent-encoded, so a name can never
// add a query, a fragment or another path segment to the request.
std::string escape_segment(const std::string& name) {
  return GCharPtr(g_uri_escape_string(name.c_str(), nullptr, FALSE)).get();
}

}  // namespace

bool valid_model_id(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

Store::Store(std::filesystem::path data_dir, std::string api_base, EmitFn emit)
    : data_dir_(std::move(data_dir)), api_base_(std::move(api_base)), emit_(std::move(emit)) {
  while (!api_base_.empty() && api_base_.back() == '/') api_base_.pop_back();
}

Result<std::filesystem::path> Store::folder(const char* name) const {
  if (data_dir_.empty()) return fail("sem diretório de dados: pasta de dados desconhecida");
  auto path = data_dir_ / name;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec || !std::filesystem::is_directory(path)) {
    std::string why = ec ? ec.message() : std::strerror(ENOTDIR);
    return fail("não criei \"" + utf8_lossy(path.string()) + "\": " + why);
  }
  return path;
}

Result<std::filesystem::path> Store::dir_cache() const { return folder("modelos"); }
Result<std::filesystem::path> Store::dir_wallpapers() const { return folder("wallpapers"); }

Result<std::string> Store::wallpapers_dir() const {
  auto dir = dir_wallpapers();
  if (!dir) return fail(dir.error());
  return utf8_lossy(dir->string());
}

std::vector<std::string> Store::cached_models() const {
  std::vector<std::string> ids;
  if (auto dir = dir_cache()) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(*dir, ec), end; !ec && it != end;
         it.increment(ec)) {
      auto name = utf8_lossy(it->path().filename().string());
      if (name == kManifestFile || !name.ends_with(kModelSuffix)) continue;
      ids.push_back(name.substr(0, name.size() - std::strlen(kModelSuffix)));
    }
  }
  ids.push_back(kBuiltinModel);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

bool Store::is_cached(const std::string& id) const {
  if (id == kBuiltinModel) return true;
  // Only a plain id names a file inside the folder.
  if (!valid_model_id(id)) return false;
  auto dir = dir_cache();
  return dir && exists_entry(*dir / (id + kModelSuffix));
}

Result<std::vector<Entrada>> Store::fetch_manifest() const {
  auto dir = dir_cache();
  http::Client client;
  auto response = client.get(api_base_ + "/modelos/manifesto", http::kMaxManifestBytes);
  if (!response) return fail(response.error());
  if (response->status < 200 || response->status > 299) {
    return fail("estado HTTP " + std::to_string(response->status));
  }
  auto manifest = parse_manifest(response->body);
  if (!manifest) return manifest;
  if (dir) {
    // The copy is a convenience for offline use: failing to save it is not an error.
    auto text = serialize_manifest(*manifest);
    (void)write_file_atomic(*dir / kManifestFile, text);
  }
  return manifest;
}

Result<std::vector<Entrada>> Store::manifest_from_disk() const {
  auto dir = dir_cache();
  if (!dir) return fail(dir.error());
  auto text = read_file(*dir / kManifestFile);
  if (!text) return fail("nenhum manifesto guardado");
  auto manifest = parse_manifest(*text);
  if (!manifest) return fail("manifesto guardado ilegível: " + manifest.error());
  return manifest;
}

Result<Bytes> Store::model_bytes(const std::string& id) const {
  if (!valid_model_id(id)) return fail("id de modelo inválido: " + id);
  if (id == kBuiltinModel) {
    auto builtin = builtin_model_bytes();
    return Bytes(builtin.begin(), builtin.end());
  }
  auto dir = dir_cache();
  if (!dir) return fail(dir.error());
  const auto path = *dir / (id + kModelSuffix);

  auto manifest = fetch_manifest();
  if (!manifest) {
    // The local copy decides; why the service failed matters only when there is none.
    const std::string service_error = manifest.error();
    manifest = manifest_from_disk();
    if (!manifest && !exists_entry(*dir / kManifestFile)) {
      return fail("sem acesso ao acervo (" + service_error + ") e nenhum manifesto guardado");
    }
    if (!manifest) return fail(manifest.error());
  }
  auto entry = std::find_if(manifest->begin(), manifest->end(),
                            [&](const Entrada& e) { return e.modelo == id; });
  if (entry == manifest->end()) return fail("o acervo não tem " + id);

  if (file_digest(path) == entry->sha256) {
    if (auto bytes = read_file(path)) {
      // Re-check what was read: the file may have changed in between.
      if (sha256_hex(*bytes) == entry->sha256) {
        return Bytes(bytes->begin(), bytes->end());
      }
    }
  }
  return download(*entry, path);
}

Result<Bytes> Store::download(const Entrada& entry, const std::filesystem::path& target) const {
  const std::string& id = entry.modelo;
  const std::uint64_t total = entry.tamanho > 0 ? static_cast<std::uint64_t>(entry.tamanho) : 0;
  auto progress = [&](std::uint64_t received) {
    if (emit_) emit_(kProgressEvent, {{"modelo", id}, {"recebidos", received}, {"total", total}});
  };

  Bytes buffer;
  try {
    buffer.reserve(static_cast<std::size_t>(
        std::min<std::int64_t>(entry.tamanho > 0 ? entry.tamanho : 0, kMaxReserve)));
  } catch (const std::bad_alloc&) {
    return fail("download interrompido: memória insuficiente");
  }
  // With the announced size reserved the buffer never moves while it fills,
  // so it can be hashed as it arrives.
  std::optional<ConcurrentDigest> background;
  if (buffer.capacity() >= kConcurrentDigestFrom) background.emplace(buffer.data());
  bool in_background = background.has_value();
  Sha256 inline_sha;
  std::uint64_t received = 0;
  std::uint64_t last_percent = 0;

  http::Client client;
  bool answered = false;
  auto streamed = client.stream(
      entry.url,
      [&](unsigned) {
        // The status is not examined: an error page fails the digest check.
        answered = true;
        progress(0);
      },
      [&](const char* data, std::size_t size) -> Status {
        if (size > http::kMaxModelBytes - buffer.size()) {
          return fail("o modelo passou de " + std::to_string(http::kMaxModelBytes >> 20) + " MiB");
        }
        if (in_background && buffer.size() + size > buffer.capacity()) {
          // More than announced: the buffer is about to move, so the rest is
          // hashed inline, after what the thread has done.
          background->finish();
          in_background = false;
        }
        try {
          buffer.insert(buffer.end(), data, data + size);
        } catch (const std::bad_alloc&) {
          return fail("memória insuficiente");
        }
        if (in_background) {
          background->publish(buffer.size());
        } else {
          (background ? background->finish() : inline_sha).update(data, size);
        }
        received += size;
        if (total > 0) {
          std::uint64_t percent = received * 100 / total;
          if (percent > last_percent) {
            progress(received);
            last_percent = percent;
          }
        }
        return ok();
      });
  if (!streamed) {
    if (!answered) {
      return fail("não baixei " + id + ": " + streamed.error());
    }
    return fail("download interrompido: " + streamed.error());
  }
  progress(received);

  Sha256& sha = background ? background->finish() : inline_sha;
  if (sha.hex() != entry.sha256) return fail(id + " chegou corrompido");
  if (auto written =
          write_file_atomic(target, {reinterpret_cast<const char*>(buffer.data()), buffer.size()});
      !written) {
    return fail("não gravei o cache: " + written.error());
  }
  return buffer;
}

Result<std::uint32_t> Store::sync_wallpapers(const std::vector<std::string>& names) const {
  auto dir = dir_wallpapers();
  if (!dir) return fail(dir.error());
  http::Client client;
  std::uint32_t count = 0;
  for (const auto& name : names) {
    // Only a plain file name inside the folder: no separators, no "..", and no
    // NUL, which would cut the path short.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.find('\0') != std::string::npos) {
      continue;
    }
    const auto path = *dir / name;
    if (name.empty() || exists_entry(path)) continue;  // never refreshed
    auto response = client.get(api_base_ + "/baixar/wallpapers/" + escape_segment(name),
                               http::kMaxWallpaperBytes);
    if (!response || response->status < 200 || response->status > 299) continue;
    if (!write_file_atomic(path, response->body)) continue;
    ++count;
  }
  return count;
}

}  // namespace pravelin::modelos
