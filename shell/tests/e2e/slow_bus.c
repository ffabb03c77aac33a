// Loaded (LD_PRELOAD) into a second launch by open-files.e2e.mjs: every write
// of GLib's D-Bus writer thread waits a moment first, so a launch that exits
// without waiting for its hand-over to be written loses it every time rather
// than once in a while under load.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

ssize_t sendmsg(int fd, const struct msghdr* msg, int flags) {
  static ssize_t (*real)(int, const struct msghdr*, int);
  if (!real) {
    real = (ssize_t(*)(int, const struct msghdr*, int))dlsym(RTLD_NEXT, "sendmsg");
  }
  char name[16] = "";
  pthread_getname_np(pthread_self(), name, sizeof name);
  if (strcmp(name, "gdbus") == 0) {
    usleep(200000);
  }
  return real(fd, msg, flags);
}
