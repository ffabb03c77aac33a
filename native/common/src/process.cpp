#include "common/process.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace pravelin {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The folder this user's programs keep their caches in.
std::string user_cache_folder() {
  if (auto cache = variable("XDG_CACHE_HOME"); !cache.empty()) return cache;
  if (auto home = variable("HOME"); !home.empty()) return home + "/.cache";
  return {};
}

}  // namespace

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
  // Compiled shaders and GStreamer's plug-in registry are safe to share between
  // processes and slow to rebuild: a child with empty ones spends seconds
  // compiling and scanning before its first frame. So a child keeps using the
  // user's, unless this process already chose others.
  const auto shared = user_cache_folder();
  if (!shared.empty() && variable("MESA_SHADER_CACHE_DIR").empty()) {
    out.push_back("MESA_SHADER_CACHE_DIR=" + shared);
  }
  utsname machine{};
  if (!shared.empty() && variable("GST_REGISTRY_1_0").empty() && variable("GST_REGISTRY").empty() &&
      ::uname(&machine) == 0) {
    out.push_back("GST_REGISTRY_1_0=" + shared + "/gstreamer-1.0/registry." + machine.machine +
                  ".bin");
  }
  return out;
}

}  // namespace pravelin
