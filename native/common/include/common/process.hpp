// What a program needs to start another with exec: argument and environment
// arrays, and an environment with data folders of the child's own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pravelin {

// The strings as exec's null-terminated array; `items` must outlive it.
std::vector<char*> exec_array(std::vector<std::string>& items);

// This process's environment with XDG_DATA_HOME and XDG_CACHE_HOME set to
// `data` and `cache`: programs running side by side must not download and
// swap the same files under each other. The user's shader cache and GStreamer
// registry stay shared (MESA_SHADER_CACHE_DIR, GST_REGISTRY_1_0), so a child
// does not start cold.
std::vector<std::string> environment_with_folders(const std::filesystem::path& data,
                                                  const std::filesystem::path& cache);

}  // namespace pravelin
