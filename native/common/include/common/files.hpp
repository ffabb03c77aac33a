// Whole-file reading and atomic writing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pravelin {

// The file's bytes; a failure names the path and the system's reason.
Result<std::string> read_file(const std::filesystem::path& path);

// Writes a hidden temporary file beside `path` (".<name>.XXXXXX") and renames it over `path`, so
// readers see the old contents or the new ones, never a part.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pravelin
