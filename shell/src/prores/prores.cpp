#include "prores/prores.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include "lib/lasting_thread.hpp"
#include "lib/text.hpp"

namespace pravelin {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCorrupted = "estado corrompido";
constexpr const char* kNoSession = "nenhuma exportação em andamento";
// How long a failed frame waits for the encoder's own message.
constexpr std::chrono::milliseconds kReasonWait{2000};
// How long an abort waits for the encoder to end on SIGTERM.
constexpr std::chrono::milliseconds kTermWait{1000};
constexpr int kPipeBytes = 1 << 20;

std::string error_text(int err) { return std::strerror(err); }

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
  }
  fd = -1;
}

struct Spawned {
  pid_t pid;
  int input, output, error;
};

// Starts the encoder with its three standard streams on pipes. The child gets
// SIGKILL when the thread that forked it ends; it is forked on the lasting
// thread, so that is when the shell ends, even after a crash, and never when a
// worker thread retires. An exec failure comes back through a close-on-exec
// pipe as the child's errno.
Result<Spawned> fork_encoder(const fs::path& program, const std::vector<std::string>& args) {
  int in[2], out[2], err[2], status[2];
  int* pipes[] = {in, out, err, status};
  int made = 0;
  for (; made < 4; ++made) {
    if (::pipe2(pipes[made], O_CLOEXEC) != 0) {
      break;
    }
  }
  if (made < 4) {
    const int e = errno;
    for (int i = 0; i < made; ++i) {
      ::close(pipes[i][0]);
      ::close(pipes[i][1]);
    }
    return fail(error_text(e));
  }

  // Everything the child needs is prepared before fork: after it, the child
  // may only make async-signal-safe calls.
  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  std::vector<std::string> arg_copies = args;
  for (auto& a : arg_copies) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    for (int* p : pipes) {
      ::close(p[0]);
      ::close(p[1]);
    }
    return fail(error_text(e));
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
      ::_exit(127);  // the shell died before prctl took effect
    }
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // Signals blocked or ignored by the shell stay so across exec; undo that.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    // Descriptors that the rest of the shell opened without close-on-exec
    // must not reach the encoder; the status pipe closes itself at exec.
    const bool ranged =
        ::syscall(SYS_close_range, 3u, static_cast<unsigned>(status[1] - 1), 0u) == 0 &&
        ::syscall(SYS_close_range, static_cast<unsigned>(status[1] + 1), ~0u, 0u) == 0;
    for (int fd = 3; !ranged && fd < 1024; ++fd) {
      if (fd != status[1]) {
        ::close(fd);
      }
    }
    ::execv(argv[0], argv.data());
    const int e = errno;
    [[maybe_unused]] auto n = ::write(status[1], &e, sizeof e);
    ::_exit(127);
  }

  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(status[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(status[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  ::close(status[0]);
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return fail(error_text(child_errno));
  }
  return Spawned{pid, in[1], out[0], err[0]};
}

Result<Spawned> spawn_encoder(const fs::path& program, const std::vector<std::string>& args) {
  Result<Spawned> result = fail("");
  run_on_lasting_thread([&] { result = fork_encoder(program, args); });
  return result;
}

// Writes all of `data`, blocking as the pipe requires. SIGPIPE is held back
// on this thread while writing so that a dead encoder gives EPIPE instead of
// ending the shell; a SIGPIPE raised here is consumed before the mask is restored.
int write_all(int fd, const std::uint8_t* data, std::size_t size) {
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  int result = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      result = errno;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  if (result == EPIPE && !sigismember(&old, SIGPIPE)) {
    const struct timespec zero {};
    while (::sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return result;
}

// Reads both pipes until both reach end of file, so that neither can fill up
// while the other is being drained. With a limit, gives up after that long.
void drain_pipes(int out_fd, int err_fd, std::string& out, std::string& err,
                 std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 0;
  for (auto& f : fds) {
    open += f.fd >= 0 ? 1 : 0;
  }
  const auto until =
      std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  char buffer[8192];
  while (open > 0) {
    int timeout = -1;
    if (limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return;
      }
      timeout = static_cast<int>(left.count());
    }
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // negative descriptors are skipped by poll
        --open;
      }
    }
  }
}

}  // namespace

std::string encoder_file_name() { return std::string("clipforge-") + PRAVELIN_HOST_TRIPLE; }

std::vector<fs::path> encoder_folders(const ShellContext& ctx) {
  std::vector<fs::path> folders;
  folders.emplace_back(ctx.binaries_dir.empty() ? fs::path(PRAVELIN_SOURCE_BINARIES_DIR)
                                                : ctx.binaries_dir);
  if (!ctx.resource_dir.empty()) {
    folders.push_back(ctx.resource_dir);
  }
  return folders;
}

std::optional<fs::path> encoder_path(const std::vector<fs::path>& folders) {
  for (const auto& folder : folders) {
    fs::path candidate = folder / encoder_file_name();
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

EncoderState::EncoderState(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

EncoderState::~EncoderState() {
  std::lock_guard lock(mutex_);
  if (session_) {
    kill_session(*session_);
  }
}

void EncoderState::set_folders(std::vector<fs::path> folders) {
  std::lock_guard lock(mutex_);
  folders_ = std::move(folders);
}

bool EncoderState::has_folders() const {
  std::lock_guard lock(mutex_);
  return !folders_.empty();
}

bool EncoderState::available() const {
  std::lock_guard lock(mutex_);
  return encoder_path(folders_).has_value();
}

std::optional<pid_t> EncoderState::encoder_pid() const {
  std::lock_guard lock(mutex_);
  if (!session_) {
    return std::nullopt;
  }
  return session_->pid;
}

void EncoderState::kill_session(Session& s) {
  if (s.pid > 0) {
    // SIGTERM first lets the encoder remove its partial movie. It is sent
    // before the input closes, so the encoder cannot take the end of its
    // input for a finished export; SIGKILL follows if it does not end.
    ::kill(s.pid, SIGTERM);
    close_fd(s.input);
    const auto until = std::chrono::steady_clock::now() + kTermWait;
    pid_t waited;
    while ((waited = ::waitpid(s.pid, nullptr, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (waited == 0) {
      ::kill(s.pid, SIGKILL);
      while (::waitpid(s.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    s.pid = -1;
  }
  close_fd(s.input);
  close_fd(s.output);
  close_fd(s.error);
}

Reply EncoderState::begin(std::uint32_t width, std::uint32_t height, std::uint32_t fps,
                          const std::string& path) {
  std::lock_guard lock(mutex_);
  if (corrupted_) {
    return Reply::fail(kCorrupted);
  }
  try {
    if (session_) {
      return Reply::fail("já existe uma exportação em andamento");
    }
    const auto program = encoder_path(folders_);
    if (!program) {
      return Reply::fail("codificador ProRes não encontrado");
    }
    auto spawned = spawn_encoder(
        *program, {std::to_string(width), std::to_string(height), std::to_string(fps), path});
    if (!spawned) {
      return Reply::fail("não foi possível iniciar o codificador: " + spawned.error());
    }
    const Spawned& s = *spawned;
    // A larger pipe lets the page hand over the next frame while the encoder
    // still reads this one; the system's limit may refuse it, which only costs speed.
    ::fcntl(s.input, F_SETPIPE_SZ, kPipeBytes);
    Session session{s.pid, s.input, s.output, s.error, 0, 0, {}};
    // 4 × 2³² × 2³² does not fit 64 bits; no body can have such a size anyway.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    session.frame_size = pixels > UINT64_MAX / 4 ? UINT64_MAX : pixels * 4;
    session_ = session;
    return Reply::ok();
  } catch (...) {
    corrupted_ = true;
    return Reply::fail(kCorrupted);
  }
}

Reply EncoderState::frame(bool binary, const std::uint8_t* data, std::size_t size) {
  if (!binary) {
    return Reply::fail("o quadro precisa vir como dado binário");
  }
  std::lock_guard lock(mutex_);
  if (corrupted_) {
    return Reply::fail(kCorrupted);
  }
  try {
    if (!session_) {
      return Reply::fail(kNoSession);
    }
    Session& s = *session_;
    if (size != s.frame_size) {
      return Reply::fail("quadro com " + std::to_string(size) + " bytes; esperados " +
                         std::to_string(s.frame_size));
    }
    if (s.input < 0) {
      return Reply::fail("entrada do codificador fechada");
    }
    if (const int e = write_all(s.input, data, size); e != 0) {
      return write_failed(s, error_text(e));
    }
    ++s.frames_written;
    return Reply::ok();
  } catch (...) {
    corrupted_ = true;
    return Reply::fail(kCorrupted);
  }
}

// The encoder stopped reading, most often because it failed and said why on
// its way out: that reason is what the user needs to read.
Reply EncoderState::write_failed(Session& s, const std::string& reason) {
  close_fd(s.input);
  std::string out;
  drain_pipes(s.output, s.error, out, s.error_text, kReasonWait);
  close_fd(s.output);
  close_fd(s.error);
  const std::string message(trim(utf8_lossy(s.error_text)));
  return Reply::fail(message.empty() ? "falha ao enviar o quadro: " + reason : message);
}

Result<EncoderState::SharedInput> EncoderState::share_input() {
  std::lock_guard lock(mutex_);
  if (corrupted_) {
    return fail(kCorrupted);
  }
  if (!session_) {
    return fail(kNoSession);
  }
  if (session_->input < 0) {
    return fail("entrada do codificador fechada");
  }
  const int fd = ::fcntl(session_->input, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    return fail(error_text(errno));
  }
  return SharedInput{fd, session_->frame_size};
}

Reply EncoderState::direct_frame_failed(const std::string& reason) {
  std::lock_guard lock(mutex_);
  if (corrupted_) {
    return Reply::fail(kCorrupted);
  }
  if (!session_) {
    return Reply::fail(kNoSession);
  }
  return write_failed(*session_, reason);
}

Reply EncoderState::finish(std::uint64_t direct_frames) {
  std::lock_guard lock(mutex_);
  if (corrupted_) {
    return Reply::fail(kCorrupted);
  }
  if (!session_) {
    return Reply::fail(kNoSession);
  }
  Session s = *session_;
  session_.reset();
  try {
    close_fd(s.input);
    std::string out;
    std::string err = std::move(s.error_text);
    drain_pipes(s.output, s.error, out, err);
    close_fd(s.output);
    close_fd(s.error);
    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(s.pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
      return Reply::fail("falha ao aguardar o codificador: " + error_text(errno));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::string message(trim(utf8_lossy(err)));
      return Reply::fail(message.empty() ? "o codificador terminou com erro" : message);
    }
    return Reply::ok(s.frames_written + direct_frames);
  } catch (...) {
    kill_session(s);
    corrupted_ = true;
    return Reply::fail(kCorrupted);
  }
}

Reply EncoderState::abort() {
  std::lock_guard lock(mutex_);
  if (corrupted_) {
    return Reply::fail(kCorrupted);
  }
  if (session_) {
    kill_session(*session_);
    session_.reset();
  }
  return Reply::ok();
}

void register_prores_commands(CommandTable& table, ShellContext& ctx, EncoderState& state) {
  if (!state.has_folders()) {
    state.set_folders(encoder_folders(ctx));
  }
  table.add("prores_available", Runs::OnMain,
            [&state](const Invocation&) { return Reply::ok(state.available()); });
  table.add("prores_begin", Runs::OnMain, [&state](const Invocation& inv) {
    ArgReader args(inv);
    const auto width = args.u32("width");
    const auto height = args.u32("height");
    const auto fps = args.u32("fps");
    const auto path = args.path("path");
    if (!args.ok()) {
      return args.error();
    }
    return state.begin(width, height, fps, path);
  });
  table.add("prores_frame", Runs::OnMain, [&state](const Invocation& inv) {
    return state.frame(inv.binary, inv.body.data(), inv.body.size());
  });
  table.add("prores_finish", Runs::OnMain, [&state](const Invocation& inv) {
    std::uint32_t direct = 0;
    if (inv.args.contains("frames")) {
      ArgReader args(inv);
      direct = args.u32("frames");
      if (!args.ok()) {
        return args.error();
      }
    }
    return state.finish(direct);
  });
  table.add("prores_frame_failed", Runs::OnMain, [&state](const Invocation& inv) {
    ArgReader args(inv);
    const auto reason = args.text("reason");
    return args.ok() ? state.direct_frame_failed(reason) : args.error();
  });
  table.add("prores_abort", Runs::OnMain, [&state](const Invocation&) { return state.abort(); });
}

}  // namespace pravelin
