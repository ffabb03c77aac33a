#include "common/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/fd.hpp"

namespace pravelin {

namespace {

std::string reason(int err) { return std::strerror(err); }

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

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    return fail(path.string() + ": " + reason(errno));
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(path.string() + ": " + reason(errno));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  // Hidden, so that a folder listing never shows a half-written file.
  std::string name = ".";
  name.append(path.filename().string()).append(".XXXXXX");
  std::string temporary = (path.parent_path() / name).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return fail(path.string() + ": " + reason(errno));
  }
  // mkostemp makes the file private; the result gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  const bool written = write_all(fd, bytes);
  const int write_err = errno;
  if (::close(fd) != 0 || !written) {
    const int err = written ? errno : write_err;
    ::unlink(temporary.c_str());
    return fail(path.string() + ": " + reason(err));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return fail(path.string() + ": " + reason(err));
  }
  return ok();
}

}  // namespace pravelin
