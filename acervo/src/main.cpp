// acervo: the local model service. Serves the model manifest, the model files,
// the factory wallpapers and the update feed from a library folder.
#include <httplib.h>
#include <signal.h>

#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "common/parse.hpp"
#include "service.hpp"

namespace {

const char* const kUsage =
    "uso: acervo [--host ENDEREÇO] [--port PORTA] [--library PASTA] [--faults ARQUIVO]\n"
    "  --host     endereço de escuta (padrão 127.0.0.1)\n"
    "  --port     porta (padrão 47180; 0 escolhe uma livre e a imprime)\n"
    "  --library  pasta do acervo com models/ e wallpapers/ (padrão: library/ do projeto)\n"
    "  --faults   arquivo de falhas simuladas (padrão: <library>/faults.json)\n";

bool parse_port(const std::string& text, int& port) {
  const auto value = pravelin::parse_unsigned(text);
  if (!value || *value > 65535) return false;
  port = static_cast<int>(*value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  acervo::Options options;
  options.library = ACERVO_DEFAULT_LIBRARY;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--host" && has_value) {
      options.host = argv[++i];
    } else if (arg == "--port" && has_value) {
      if (!parse_port(argv[++i], options.port)) {
        std::cerr << "acervo: porta inválida: " << argv[i] << "\n" << kUsage;
        return 2;
      }
    } else if (arg == "--library" && has_value) {
      options.library = argv[++i];
    } else if (arg == "--faults" && has_value) {
      options.faults = argv[++i];
    } else {
      std::cerr << "acervo: opção desconhecida: " << arg << "\n" << kUsage;
      return 2;
    }
  }

  // SIGINT/SIGTERM stop the server from a thread of our own rather than from a
  // signal handler, where stopping is not safe.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  // Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which
  // would let a second service share a port already in use without a word.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "acervo: não consegui escutar em " << acervo::host_port(options.host, options.port)
              << ": " << std::strerror(errno) << std::endl;
    return 1;
  }
  // The routes fall back to the bound address when a request names none, so
  // they need the port the system chose.
  options.port = port;
  acervo::install_routes(server, options);
  // The first line on standard output is the address, for scripts and tests.
  std::cout << "http://" << acervo::host_port(options.host, port) << std::endl;
  std::cerr << "acervo: servindo " << options.library << std::endl;

  acervo::Listener listener(server);
  std::thread waiter([&listener, stop_signals] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    listener.stop();
  });
  const bool ok = listener.run();
  // Wake the waiter if the server stopped for another reason.
  // The waiter only sits in sigwait(); the signal wakes it, it does not kill it.
  pthread_kill(waiter.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
  waiter.join();
  return ok ? 0 : 1;
}
