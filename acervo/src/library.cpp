/*
 * Finds the model files in the library folder and describes each by size, modification time and
 * SHA-256. The listing and the single lookup both check the id and then go through describe(),
 * which hashes a file only when no cached digest matches its size and modification time. The cache
 * is guarded by a mutex that is held for the map accesses but not while a file is read and hashed.
 */
#include "library.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/files.hpp"
#include "common/sha256.hpp"

namespace acervo {

static bool plain_segment_char(char c, bool allow_dot) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || (allow_dot && c == '.');
}

bool valid_model_id(const std::string& id) {
  return !id.empty() && id.size() <= 200 &&
         std::all_of(id.begin(), id.end(), [](char c) { return plain_segment_char(c, false); });
}

bool valid_wallpaper_name(const std::string& name) {
  return !name.empty() && name.size() <= 200 && name.front() != '.' &&
         name.find("..") == std::string::npos &&
         std::all_of(name.begin(), name.end(), [](char c) { return plain_segment_char(c, true); });
}

Library::Library(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<ModelFile> Library::describe(const std::filesystem::path& path,
                                           const std::string& id) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto mtime = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;

  ModelFile file{id, path, {}, static_cast<std::int64_t>(size), 0};
  const auto since_epoch = std::chrono::file_clock::to_sys(mtime).time_since_epoch();
  file.version = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  {
    std::lock_guard lock(mutex_);
    auto it = digests_.find(id);
    // Compares the full modification time, not the whole seconds kept in version, so two writes
    // within one second differ where the filesystem records finer times.
    if (it != digests_.end() && it->second.size == file.size && it->second.mtime == mtime) {
      file.sha256 = it->second.sha256;
      return file;
    }
  }
  auto bytes = pravelin::read_file(path);
  if (!bytes) return std::nullopt;
  // Takes the size from the bytes just hashed, so size and digest describe the same content even
  // if the file changed after file_size().
  file.size = static_cast<std::int64_t>(bytes->size());
  file.sha256 = pravelin::sha256_hex(*bytes);
  std::lock_guard lock(mutex_);
  digests_[id] = CachedDigest{file.size, mtime, file.sha256};
  return file;
}

std::vector<ModelFile> Library::models() {
  std::vector<ModelFile> out;
  std::error_code ec;
  // A missing folder sets ec, so the loop never starts and the list is empty.
  for (std::filesystem::directory_iterator it(models_dir(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto& path = it->path();
    if (path.extension() != ".glb") continue;
    const auto id = path.stem().string();
    if (!valid_model_id(id)) continue;
    if (auto file = describe(path, id)) out.push_back(std::move(*file));
  }
  std::sort(out.begin(), out.end(),
            [](const ModelFile& a, const ModelFile& b) { return a.id < b.id; });
  return out;
}

std::optional<ModelFile> Library::model(const std::string& id) {
  if (!valid_model_id(id)) return std::nullopt;
  return describe(models_dir() / (id + ".glb"), id);
}

}  // namespace acervo
