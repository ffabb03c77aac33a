// Test shim, loaded with LD_PRELOAD: holds every fchmod for SLOW_CREATE_MS milliseconds, so a
// test can signal clipforge between creating its temporary movie and being ready to remove it.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fchmod(int fd, mode_t mode) {
  using Real = int (*)(int, mode_t);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fchmod"));
  const char* ms = std::getenv("SLOW_CREATE_MS");
  if (ms != nullptr) ::usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000U);
  return real(fd, mode);
}
