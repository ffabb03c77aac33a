#include "common/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "common/fd.hpp"

namespace pravelin {

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The folder holding `path`, for syncing a rename inside it.
std::filesystem::path folder_of(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

std::string system_error_text(int err) {
  if (err == ENOSPC || err == EDQUOT) {
    return "não há espaço livre no disco";
  }
  return std::strerror(err);
}

Result<std::string> read_file(const std::filesystem::path& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    return fail(path.string() + ": " + system_error_text(errno));
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(path.string() + ": " + system_error_text(errno));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

Result<TemporaryFile> create_temporary_beside(const std::filesystem::path& target) {
  // Hidden, so that a folder listing never shows a half-written file.
  // Cut to fit the folder's name length limit: any valid target name stays savable.
  constexpr std::string_view kSuffix = ".XXXXXX";
  std::string base = target.filename().string();
  base.resize(std::min<std::size_t>(base.size(), NAME_MAX - 1 - kSuffix.size()));
  std::string name = ".";
  name.append(base).append(kSuffix);
  std::string temporary = (folder_of(target) / name).string();
  // mkostemp creates with O_EXCL: a link planted under any name is never followed.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return fail(system_error_text(errno));
  }
  // mkostemp makes the file private; the result gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return TemporaryFile{fd, temporary};
}

void discard_temporary(TemporaryFile& file) {
  if (file.fd >= 0) {
    ::close(file.fd);
    file.fd = -1;
  }
  if (!file.path.empty()) {
    ::unlink(file.path.c_str());
    file.path.clear();
  }
}

Status commit_temporary(TemporaryFile& file, const std::filesystem::path& target) {
  int err = 0;
  while (::fsync(file.fd) != 0) {
    if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  if (::close(file.fd) != 0 && err == 0) {
    err = errno;
  }
  file.fd = -1;
  if (err == 0 && ::rename(file.path.c_str(), target.c_str()) != 0) {
    err = errno;
  }
  if (err != 0) {
    discard_temporary(file);
    return fail(system_error_text(err));
  }
  file.path.clear();
  // The rename is an entry in the folder: without this a crash may bring back the old file.
  const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return ok();
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  auto file = create_temporary_beside(path);
  if (!file) {
    return fail(path.string() + ": " + file.error());
  }
  if (!write_all(file->fd, bytes)) {
    const int err = errno;
    discard_temporary(*file);
    return fail(path.string() + ": " + system_error_text(err));
  }
  if (auto committed = commit_temporary(*file, path); !committed) {
    return fail(path.string() + ": " + committed.error());
  }
  return ok();
}

}  // namespace pravelin
