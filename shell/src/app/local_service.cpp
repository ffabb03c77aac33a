#include "app/local_service.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace pravelin {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `pid` to end, up to `limit`; true once it has been reaped.
bool reap_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) {
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void stop_process(pid_t pid) {
  ::kill(pid, SIGTERM);
  if (!reap_within(pid, std::chrono::milliseconds(2000))) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace

bool answers(const std::string& host, int port, std::chrono::milliseconds timeout) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    connected = ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  ::close(fd);
  return connected;
}

std::optional<fs::path> find_acervo(const fs::path& exe_dir) {
  for (const fs::path& candidate : {exe_dir / "acervo", exe_dir / ".." / "acervo" / "acervo"}) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate.lexically_normal();
    }
  }
  return std::nullopt;
}

Result<std::unique_ptr<LocalService>> LocalService::start(const fs::path& program,
                                                          const std::string& host, int port,
                                                          const fs::path& log,
                                                          std::chrono::milliseconds wait) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    return fail(std::strerror(errno));
  }
  int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log_fd < 0) {
    log_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  // Everything the child needs is prepared before fork: after it, the child
  // may only make async-signal-safe calls.
  std::vector<std::string> args = {program.string(), "--host", host, "--port",
                                   std::to_string(port)};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid == 0) {
    // The service must never outlive the shell, however the shell ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
      ::_exit(127);
    }
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(log_fd, STDERR_FILENO);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors the shell inherited without close-on-exec stay with it.
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const int fork_errno = errno;
  ::close(out[1]);
  if (log_fd >= 0) {
    ::close(log_fd);
  }
  if (null_fd >= 0) {
    ::close(null_fd);
  }
  if (pid < 0) {
    ::close(out[0]);
    return fail(std::strerror(fork_errno));
  }

  // The service prints its address once it listens.
  std::string line;
  const auto deadline = Clock::now() + wait;
  bool ended = false;
  while (line.find('\n') == std::string::npos && !ended) {
    pollfd p{out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      break;  // out of time
    }
    char buffer[256];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      line.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ended = true;
    }
  }
  ::close(out[0]);
  const auto newline = line.find('\n');
  if (newline == std::string::npos) {
    stop_process(pid);
    return fail(ended ? "o programa terminou antes de escutar (veja " + log.string() + ")"
                      : "o programa não escutou a tempo");
  }
  return std::unique_ptr<LocalService>(new LocalService(pid, line.substr(0, newline)));
}

LocalService::~LocalService() { stop_process(pid_); }

std::unique_ptr<LocalService> ensure_local_service(const AppConfig& config, const fs::path& exe_dir,
                                                   const fs::path& log) {
  if (config.api_base_from_user || config.api_base != kDefaultApiBase) {
    return nullptr;
  }
  const std::chrono::milliseconds probe(500);
  if (answers(kDefaultApiHost, kDefaultApiPort, probe)) {
    return nullptr;  // a service is already there (`make run` starts one)
  }
  const auto program = find_acervo(exe_dir);
  if (!program) {
    std::fprintf(stderr, "pravelin: nada responde em %s e o acervo não está ao lado do programa\n",
                 kDefaultApiBase);
    return nullptr;
  }
  std::error_code ec;
  fs::create_directories(log.parent_path(), ec);
  auto service = LocalService::start(*program, kDefaultApiHost, kDefaultApiPort, log,
                                     std::chrono::milliseconds(10'000));
  if (!service) {
    // Another Pravelin starting at the same moment may have won the port.
    if (!answers(kDefaultApiHost, kDefaultApiPort, probe)) {
      std::fprintf(stderr, "pravelin: não foi possível iniciar o acervo (%s): %s\n",
                   program->c_str(), service.error().c_str());
    }
    return nullptr;
  }
  std::fprintf(stderr, "pravelin: serviço de modelos iniciado em %s (processo %d)\n",
               (*service)->address().c_str(), static_cast<int>((*service)->pid()));
  return std::move(*service);
}

}  // namespace pravelin
