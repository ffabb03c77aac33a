// An owner for a file descriptor: closes it once, when it goes.
#pragma once

#include <utility>

#include "common/result.hpp"

namespace pravelin {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the one held (if any) and holds `fd`.
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// A pipe whose two ends close on exec.
struct Pipe {
  Fd read;
  Fd write;
};
Result<Pipe> make_pipe();

// Opens `path` with close-on-exec; the failure names the path and the reason.
Result<Fd> open_fd(const char* path, int flags, unsigned mode = 0644);

}  // namespace pravelin
