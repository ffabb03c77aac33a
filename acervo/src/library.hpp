// The library folder the service publishes: model files, wallpapers and the
// optional faults file that tests edit to make the service misbehave.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace acervo {

struct ModelFile {
  std::string id;  // file name without ".glb"
  std::filesystem::path path;
  std::string sha256;  // lower-case hex
  std::int64_t size = 0;
  std::int64_t version = 0;  // modification time in seconds: a republished file gets a new one
};

// Model ids and wallpaper names are single path segments from outside: only a
// conservative alphabet is ever turned into a path.
bool valid_model_id(const std::string& id);
bool valid_wallpaper_name(const std::string& name);

class Library {
 public:
  explicit Library(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path models_dir() const { return root_ / "models"; }
  std::filesystem::path wallpapers_dir() const { return root_ / "wallpapers"; }

  // Every models/<id>.glb, sorted by id. Digests are remembered per (size,
  // modification time), so a file replaced on disk is hashed again.
  std::vector<ModelFile> models();
  std::optional<ModelFile> model(const std::string& id);

 private:
  std::optional<ModelFile> describe(const std::filesystem::path& path, const std::string& id);

  std::filesystem::path root_;
  struct CachedDigest {
    std::int64_t size;
    std::filesystem::file_time_type mtime;
    std::string sha256;
  };
  std::mutex mutex_;
  std::map<std::string, CachedDigest> digests_;
};

}  // namespace acervo
