/*
 * Starts child programs with fork and exec, wires up their three standard streams, and collects
 * their output and exit status. Child::start prepares everything before the fork, and a report
 * pipe that closes at exec tells it whether the program really started. A Child owns its process:
 * the destructor kills and reaps one that still runs, together with its group if it has one. run
 * ties this together by piping both outputs, draining them with read_both and then waiting.
 */
#include "common/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

namespace pravelin {

namespace {

using Clock = std::chrono::steady_clock;

// An unset variable and an empty one look the same to callers.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The folder this user's programs keep their caches in.
std::string user_cache_folder() {
  if (auto cache = variable("XDG_CACHE_HOME"); !cache.empty()) return cache;
  if (auto home = variable("HOME"); !home.empty()) return home + "/.cache";
  return {};
}

// The descriptor a child's stream is set to, and the owner's end of a pipe.
struct Ends {
  Fd child;
  Fd owner;
};

// `reading` is seen from the child: true for its standard input, where a pipe gives the child the
// read end and the owner the write end. Stream::inherit leaves both ends empty, and become then
// skips that stream.
Result<Ends> ends_for(Stream stream, const std::filesystem::path& file, bool reading) {
  switch (stream) {
    case Stream::inherit:
      return Ends{};
    case Stream::null: {
      auto fd = open_fd("/dev/null", reading ? O_RDONLY : O_WRONLY);
      if (!fd) return fd.failure();
      return Ends{std::move(*fd), Fd()};
    }
    case Stream::pipe: {
      auto pipe = make_pipe();
      if (!pipe) return pipe.failure();
      return reading ? Ends{std::move(pipe->read), std::move(pipe->write)}
                     : Ends{std::move(pipe->write), std::move(pipe->read)};
    }
    case Stream::file: {
      if (reading || file.empty()) return fail("fluxo sem arquivo");
      auto fd = open_fd(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
      if (!fd) return fd.failure();
      return Ends{std::move(*fd), Fd()};
    }
  }
  return Ends{};
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become(const Command& command, pid_t parent, const int (&streams)[3], int report,
                         char* const* argv, char* const* envp) {
  if (command.own_group) ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, command.death_signal);
  if (::getppid() != parent) ::_exit(127);  // the parent died before prctl took effect
  // A negative entry leaves the stream inherited. The copy dup2 makes does not carry
  // close-on-exec, so it stays open in the new program.
  for (int i = 0; i < 3; ++i) {
    if (streams[i] >= 0) ::dup2(streams[i], i);
  }
  // Signals blocked or ignored here stay so across exec; undo that.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int signo : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) ::sigaction(signo, &dfl, nullptr);
  int error = 0;
  if (!command.folder.empty() && ::chdir(command.folder.c_str()) != 0) {
    error = errno;
  } else {
    // Descriptors opened elsewhere without close-on-exec stay here; the
    // report pipe closes itself at exec.
    const bool ranged =
        ::syscall(SYS_close_range, 3U, static_cast<unsigned>(report - 1), 0U) == 0 &&
        ::syscall(SYS_close_range, static_cast<unsigned>(report + 1), ~0U, 0U) == 0;
    // Used when close_range fails, for example on a kernel without it: closes 3 to 1023 one by one
    // and spares the report pipe.
    for (int fd = 3; !ranged && fd < 1024; ++fd) {
      if (fd != report) ::close(fd);
    }
    // When command.program is set it is the file to run, and argv[0] is just the name the program
    // sees. A name without a slash is looked up in this process's PATH, not in the one inside
    // envp.
    const char* program = command.program.empty() ? argv[0] : command.program.c_str();
    if (envp != nullptr) {
      ::execvpe(program, argv, envp);
    } else {
      ::execvp(program, argv);
    }
    error = errno;
  }
  // Reached only when chdir or exec failed, since a successful exec does not return. One int is
  // small enough for the pipe to deliver in one piece.
  [[maybe_unused]] const auto n = ::write(report, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

// Gives a Child only after exec has succeeded. When chdir or exec fails in the child, errno holds
// its reason on return.
Result<Child> Child::start(const Command& command) {
  if (command.args.empty()) {
    errno = EINVAL;
    return fail("nenhum programa para iniciar");
  }
  // Input is given no path, so Stream::file fails for it in ends_for.
  auto input = ends_for(command.input, {}, true);
  auto output = ends_for(command.output, command.output_file, false);
  auto error = ends_for(command.error, command.error_file, false);
  for (const auto* ends : {&input, &output, &error}) {
    if (!*ends) return ends->failure();
  }
  auto report = make_pipe();
  if (!report) return report.failure();

  // Everything the child needs is made before fork.
  std::vector<std::string> args = command.args;
  // argv and envp point into args and env, so these must stay alive and unchanged until the fork.
  // Allocating in the child instead could deadlock on a lock that another thread held at the fork.
  const auto argv = exec_array(args);
  std::vector<std::string> env = command.environment.value_or(std::vector<std::string>{});
  const auto envp = exec_array(env);
  const int streams[3] = {input->child.get(), output->child.get(), error->child.get()};
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid == 0) {
    // A command without an environment passes nullptr and the child inherits this one; an empty
    // vector gives it an empty environment.
    become(command, parent, streams, report->write.get(), argv.data(),
           command.environment ? envp.data() : nullptr);
  }
  if (pid < 0) {
    const int e = errno;
    errno = e;
    return fail("não foi possível iniciar " + command.args[0] + ": " + std::strerror(e));
  }
  if (command.own_group) ::setpgid(pid, pid);  // either side may get there first
  Child child;
  child.pid_ = pid;
  child.group_ = command.own_group;
  child.input_ = std::move(input->owner);
  child.output_ = std::move(output->owner);
  child.error_ = std::move(error->owner);
  // This copy of the write end has to go before the read, or end of file would never arrive and
  // the read would hang.
  report->write.reset();
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(report->read.get(), &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  // End of file (n == 0) means exec closed the pipe and the program runs; a whole int means the
  // child failed and is exiting. It is reaped first and errno set afterwards, because wait can
  // change errno.
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    child.wait();
    errno = child_errno;
    return fail("não foi possível iniciar " + command.args[0] + ": " + std::strerror(child_errno));
  }
  return child;
}

// The moved-from child is left with pid -1, so its destructor has nothing to kill.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      group_(other.group_),
      reaped_(other.reaped_),
      status_(other.status_),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The process held so far has to end before its pid is overwritten, or nobody would own or
    // reap it.
    kill_now();
    pid_ = std::exchange(other.pid_, -1);
    group_ = other.group_;
    reaped_ = other.reaped_;
    status_ = other.status_;
    input_ = std::move(other.input_);
    output_ = std::move(other.output_);
    error_ = std::move(other.error_);
  }
  return *this;
}

Child::~Child() { kill_now(); }

// Waiting after SIGKILL leaves no zombie, and setting pid_ to -1 gives a second call nothing to
// do.
void Child::kill_now() {
  input_.reset();
  output_.reset();
  error_.reset();
  if (pid_ <= 0) return;
  if (!reaped_) {
    signal(SIGKILL);
    wait();
  } else if (group_) {
    ::kill(-pid_, SIGKILL);
  }
  pid_ = -1;
}

// A negative pid addresses the whole group. Without a group a reaped child gets no signal, because
// the kernel may have given its pid to another process.
void Child::signal(int signo) const {
  if (pid_ <= 0) return;
  if (group_) {
    ::kill(-pid_, signo);
  } else if (!reaped_) {
    ::kill(pid_, signo);
  }
}

// poll and wait both end here, so later calls return the stored status without asking waitpid
// again.
void Child::finished(int status) {
  reaped_ = true;
  status_ = status;
  if (group_) ::kill(-pid_, SIGKILL);  // what it left behind in its group
}

// Does not block. nullopt means that the child still runs or that there is no process.
std::optional<int> Child::poll() {
  if (pid_ <= 0) return std::nullopt;
  if (reaped_) return status_;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    finished(status);
    return status;
  }
  if (done < 0 && errno == ECHILD) {
    finished(0);  // reaped by someone else
    return status_;
  }
  return std::nullopt;
}

// Blocks until the child ends and returns the raw wait status. A child stuck writing to a full
// pipe does not end, so its output has to be drained or closed first.
int Child::wait() {
  if (pid_ <= 0 || reaped_) return status_;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  finished(done == pid_ ? status : 0);
  return status_;
}

int Child::stop(std::chrono::milliseconds grace) {
  if (!running()) return status_;
  signal(SIGTERM);
  const auto until = Clock::now() + grace;
  // poll comes first in the condition, so even a grace of zero checks once for a child that has
  // already ended.
  while (!poll() && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (running()) signal(SIGKILL);
  return wait();
}

// Drains both pipes together, because a child blocked on one full pipe would never close the
// other. Returns true once both are closed, and false on a timeout or a poll failure; the text
// read until then stays in the strings.
bool read_both(Fd& out, Fd& err, std::string& out_text, std::string& err_text,
               std::optional<std::chrono::milliseconds> limit) {
  Fd* fds[2] = {&out, &err};
  std::string* sinks[2] = {&out_text, &err_text};
  const auto until = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  char buffer[8192];
  while (out || err) {
    int timeout = -1;
    if (limit) {
      // Worked out anew each round, so the limit covers the whole read and not each wait. The cast
      // truncates: 0.6 ms left becomes 0 and counts as expired.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      timeout = static_cast<int>(left.count());
    }
    pollfd polled[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
    const int ready = ::poll(polled, 2, timeout);  // negative descriptors are skipped
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      // Tests for any event, not just POLLIN: a closed writer can show up as POLLHUP alone, and
      // the read then returns 0 and resets the descriptor.
      if (!*fds[i] || polled[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i]->get(), buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i]->reset();
      }
    }
  }
  return true;
}

bool Finished::succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Takes a copy because it replaces the output and error settings, whatever the caller chose. There
// is no time limit: a background process that keeps the pipes open also keeps this call waiting.
Result<Finished> run(Command command) {
  command.output = Stream::pipe;
  command.error = Stream::pipe;
  auto child = Child::start(command);
  if (!child) return child.failure();
  Finished finished;
  read_both(child->output(), child->error(), finished.out, finished.err);
  finished.status = child->wait();
  return finished;
}

// Takes a raw wait status, not an exit code: on Linux 768 is exit code 3.
std::string status_text(int status) {
  if (WIFSIGNALED(status)) {
    return "terminou pelo sinal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  return "saiu com o código " + std::to_string(WEXITSTATUS(status));
}

// The pointers borrow from `items`: changing, growing or destroying the vector can leave them
// dangling.
std::vector<char*> exec_array(std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (auto& item : items) {
    out.push_back(item.data());
  }
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> environment_with_folders(const std::filesystem::path& data,
                                                  const std::filesystem::path& cache) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The old entries are dropped, not just followed by new ones, because getenv finds the first
    // of two entries with one name.
    if (!entry.starts_with("XDG_DATA_HOME=") && !entry.starts_with("XDG_CACHE_HOME=")) {
      out.emplace_back(entry);
    }
  }
  out.push_back("XDG_DATA_HOME=" + data.string());
  out.push_back("XDG_CACHE_HOME=" + cache.string());
  // Compiled shaders and GStreamer's plug-in registry are safe to share between
  // processes and slow to rebuild: a child with empty ones spends seconds
  // compiling and scanning before its first frame. So a child keeps using the
  // user's, unless this process already chose others.
  const auto shared = user_cache_folder();
  if (!shared.empty() && variable("MESA_SHADER_CACHE_DIR").empty()) {
    out.push_back("MESA_SHADER_CACHE_DIR=" + shared);
  }
  // The registry's name carries the machine type, as in registry.x86_64.bin.
  utsname machine{};
  if (!shared.empty() && variable("GST_REGISTRY_1_0").empty() && variable("GST_REGISTRY").empty() &&
      ::uname(&machine) == 0) {
    out.push_back("GST_REGISTRY_1_0=" + shared + "/gstreamer-1.0/registry." + machine.machine +
                  ".bin");
  }
  return out;
}

}  // namespace pravelin
