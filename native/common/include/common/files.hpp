// Whole-file reading and atomic writing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pravelin {

// The system's text for an errno value; a full disk (or quota) gets a plain pt-BR sentence, since
// that is the one failure the user can act on.
std::string system_error_text(int err);

// The file's bytes; a failure names the path and the system's reason.
Result<std::string> read_file(const std::filesystem::path& path);

// A new, empty, hidden file beside `target` (".<name>.XXXXXX"), created exclusively: never an
// existing file, nor one a planted link points at. It gets the permissions a plain new file gets.
// The failures of this and commit_temporary are the system's reason alone.
struct TemporaryFile {
  int fd = -1;
  std::filesystem::path path;
};
Result<TemporaryFile> create_temporary_beside(const std::filesystem::path& target);

// Makes the temporary file's bytes durable, closes it, renames it over `target` and makes the
// rename durable too (the folder is synced). On failure the temporary file is removed.
Status commit_temporary(TemporaryFile& file, const std::filesystem::path& target);

// Closes and removes a temporary file that will not be committed.
void discard_temporary(TemporaryFile& file);

// Writes `bytes` through a temporary file beside `path` and renames it over `path`, so readers
// see the old contents or the new ones, never a part, and a crash right after the call returns
// keeps the new ones.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pravelin
