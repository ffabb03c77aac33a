#include "app/local_service.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pravelin {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

constexpr std::chrono::milliseconds kStopGrace{2000};

}  // namespace

bool answers(const std::string& host, int port, std::chrono::milliseconds timeout) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    return false;
  }
  const Fd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) {
    return false;
  }
  const int fd = socket.get();
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    connected = ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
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
  // The service must never outlive the shell, however the shell ends.
  Command command{{program.string(), "--host", host, "--port", std::to_string(port)}};
  command.error = Stream::file;
  command.error_file = log;
  auto started = Child::start(command);
  if (!started && command.error == Stream::file) {
    command.error = Stream::null;  // no log file: the service runs all the same
    started = Child::start(command);
  }
  if (!started) {
    return started.failure();
  }
  Child child = std::move(*started);
  Fd& out = child.output();

  // The service prints its address once it listens.
  std::string line;
  const auto deadline = Clock::now() + wait;
  bool ended = false;
  while (line.find('\n') == std::string::npos && !ended) {
    pollfd p{out.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      break;  // out of time
    }
    char buffer[256];
    const ssize_t n = ::read(out.get(), buffer, sizeof buffer);
    if (n > 0) {
      line.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ended = true;
    }
  }
  out.reset();
  const auto newline = line.find('\n');
  if (newline == std::string::npos) {
    child.stop(kStopGrace);
    return fail(ended ? "o programa terminou antes de escutar (veja " + log.string() + ")"
                      : "o programa não escutou a tempo");
  }
  return std::unique_ptr<LocalService>(new LocalService(std::move(child), line.substr(0, newline)));
}

LocalService::~LocalService() { child_.stop(kStopGrace); }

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
