/*
 * Gets descriptors from pipe2 and open, close-on-exec from creation, and hands them to Fd owners,
 * whose reset does the closing.
 */
#include "common/fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace pravelin {

void Fd::reset(int fd) {
  // Resetting to the number already held leaves it open: with fd_ 5, reset(5) closes nothing.
  if (fd_ >= 0 && fd_ != fd) {
    ::close(fd_);  // Linux frees the descriptor even when close reports EINTR
  }
  fd_ = fd;
}

Result<Pipe> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return fail(std::string("pipe: ") + std::strerror(errno));
  }
  return Pipe{Fd(ends[0]), Fd(ends[1])};
}

Result<Fd> open_fd(const char* path, int flags, unsigned mode) {
  const int fd = ::open(path, flags | O_CLOEXEC, mode);
  if (fd < 0) {
    return fail(std::string(path) + ": " + std::strerror(errno));
  }
  return Fd(fd);
}

}  // namespace pravelin
