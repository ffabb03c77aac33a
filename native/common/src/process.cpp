#include "common/process.hpp"

#include <unistd.h>

#include <string_view>

namespace pravelin {

std::vector<char*> exec_array(std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (auto& item : items) {
    out.push_back(item.data());
  }
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> environment_with_folders(const std::filesystem::path& data,
                                                  const std::filesystem::path& cache) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("XDG_DATA_HOME=") && !entry.starts_with("XDG_CACHE_HOME=")) {
      out.emplace_back(entry);
    }
  }
  out.push_back("XDG_DATA_HOME=" + data.string());
  out.push_back("XDG_CACHE_HOME=" + cache.string());
  return out;
}

}  // namespace pravelin
