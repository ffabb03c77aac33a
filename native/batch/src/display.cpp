/*
 * Runs an Xvfb server for one user of it and prepares the environment that points a program there.
 * The returned VirtualDisplay holds the server process together with its name, and with_display
 * puts that name into a copy of an environment.
 */
#include "display.hpp"

#include <unistd.h>

#include <chrono>

namespace pravelin::batch {

Result<VirtualDisplay> VirtualDisplay::start() {
  // The server writes its display number to standard output once it listens.
  Command command{{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}};
  command.error = Stream::null;
  auto server = Child::start(command);
  if (!server) {
    return fail("servidor X virtual (Xvfb): " + server.error());
  }
  std::string number;
  std::string ignored;
  Fd none;
  // It closes nothing when ready, so read what it wrote until the newline.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Ends at the newline, when the output is closed, or after 30 seconds; the 100 ms reads keep the
  // deadline checked. Digits without a newline count as a failure, since the number could be cut
  // short.
  while (number.find('\n') == std::string::npos && server->output() &&
         std::chrono::steady_clock::now() < until) {
    read_both(server->output(), none, number, ignored, std::chrono::milliseconds(100));
  }
  const auto end = number.find('\n');
  if (end == std::string::npos || end == 0) {
    return fail("o servidor X virtual (Xvfb) não iniciou");
  }
  number.resize(end);
  return VirtualDisplay(std::move(*server), number);
}

std::vector<std::string> with_display(std::vector<std::string> environment,
                                      const std::string& display) {
  // Old entries go first, because with two DISPLAY entries the reader would decide which one
  // counts.
  std::erase_if(environment,
                [](const std::string& entry) { return entry.starts_with("DISPLAY="); });
  environment.push_back("DISPLAY=" + display);
  return environment;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace pravelin::batch
