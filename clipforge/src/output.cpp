#include "output.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/fd.hpp"

namespace clipforge {
namespace {

constexpr const char* kCreateFailed = "não foi possível criar o arquivo: ";

// The one temporary file of this process, for the signal handler.
char g_temporary[PATH_MAX + 1] = {};

extern "C" void remove_and_reraise(int sig) {
  if (g_temporary[0] != '\0') {
    ::unlink(g_temporary);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

constexpr int kRemovingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void remove_on_signals() {
  struct sigaction action {};
  action.sa_handler = remove_and_reraise;
  sigemptyset(&action.sa_mask);
  for (int sig : kRemovingSignals) {
    ::sigaction(sig, &action, nullptr);
  }
}

void forget_on_signals() {
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
  g_temporary[0] = '\0';
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TemporaryOutput::~TemporaryOutput() {
  if (!temporary_.empty()) {
    forget_on_signals();
    ::unlink(temporary_.c_str());
  }
}

Status TemporaryOutput::create(const std::string& destination) {
  // A folder in the destination's place would only be found at the rename.
  struct stat st {};
  if (::stat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return pravelin::fail(kCreateFailed + std::string(std::strerror(EISDIR)));
  }
  const auto slash = destination.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : destination.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
  if (name.empty()) {
    return pravelin::fail(kCreateFailed +
                          std::string(std::strerror(destination.empty() ? ENOENT : EISDIR)));
  }
  // The hidden name must stay within the folder's name length limit.
  constexpr std::string_view suffix = ".clipforge-XXXXXX";
  name.resize(std::min<std::size_t>(name.size(), NAME_MAX - 1 - suffix.size()));
  std::string pattern = folder + "." + name + std::string(suffix);
  if (pattern.size() > PATH_MAX) {
    return pravelin::fail(kCreateFailed + std::string(std::strerror(ENAMETOOLONG)));
  }
  // The signals that remove the file wait from its creation until their handler knows its name:
  // one arriving in between (an export cancelled as it starts) would end the process with the
  // file left behind. Nothing else runs yet, so holding them on this thread is enough.
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : kRemovingSignals) sigaddset(&held, sig);
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return pravelin::fail(kCreateFailed + std::string(std::strerror(err)));
  }
  // mkostemp makes the file private; the movie gets the usual permissions.
  ::fchmod(fd, default_file_mode());
  ::close(fd);
  destination_ = destination;
  temporary_ = pattern;
  std::memcpy(g_temporary, temporary_.c_str(), temporary_.size() + 1);
  remove_on_signals();
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return pravelin::ok();
}

Status TemporaryOutput::commit() {
  forget_on_signals();
  // The movie reaches the disk before it takes the destination's name: otherwise a power cut
  // after the rename can leave an empty file where the previous movie was.
  if (const pravelin::Fd file(::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC));
      file && ::fsync(file.get()) != 0) {
    return pravelin::fail("falha ao finalizar: " + std::string(std::strerror(errno)));
  }
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    return pravelin::fail("falha ao finalizar: " + std::string(std::strerror(errno)));
  }
  temporary_.clear();
  return pravelin::ok();
}

}  // namespace clipforge
