// Starting other programs: a child-process owner that ends and reaps its
// process however the owner goes, and the argument and environment arrays
// exec needs.
//
// A child gets a signal (SIGKILL unless told otherwise) when the thread that
// started it ends, so a crash or a SIGKILL of this program never leaves it
// running; start children from a thread that lives as long as they should.
// With `own_group` the child leads a process group of its own, and stopping
// or dropping it reaches everything it started that stayed in that group.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fd.hpp"
#include "common/result.hpp"

namespace pravelin {

// Where one of the child's standard streams goes.
enum class Stream {
  inherit,  // this program's own
  null,     // /dev/null
  pipe,     // a pipe whose other end the owner holds
  file,     // a file, created or emptied (standard output and error only)
};

struct Command {
  Command() = default;
  Command(std::vector<std::string> arguments) : args(std::move(arguments)) {}

  std::vector<std::string> args;  // args[0]: a path, or a name looked up in PATH
  std::filesystem::path program;  // run instead of args[0], which is then only its name
  // "NAME=value" entries; without them, this program's environment.
  std::optional<std::vector<std::string>> environment;
  std::filesystem::path folder;  // its working folder; empty: this program's
  Stream input = Stream::null;
  Stream output = Stream::pipe;
  Stream error = Stream::pipe;
  std::filesystem::path output_file;  // for Stream::file
  std::filesystem::path error_file;
  bool own_group = false;
  int death_signal = SIGKILL;
};

class Child {
 public:
  // Starts the program. A program that cannot be run fails here, saying why;
  // errno then holds the reason (ENOENT for a program not found).
  [[nodiscard]] static Result<Child> start(const Command& command);

  Child() = default;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Kills it (its group too) with SIGKILL when still running, and reaps it.
  ~Child();

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !reaped_; }
  // The owner's ends of the pipes (empty for other streams).
  Fd& input() { return input_; }
  Fd& output() { return output_; }
  Fd& error() { return error_; }

  // Sends `signo` to it, or to its group.
  void signal(int signo) const;
  // Its wait status once it has ended (reaped then), without blocking.
  std::optional<int> poll();
  // Waits for it to end; its wait status. Whatever it left in its group is killed.
  int wait();
  // SIGTERM, up to `grace` for it to end, then SIGKILL; its wait status.
  int stop(std::chrono::milliseconds grace);

 private:
  void finished(int status);
  void kill_now();

  pid_t pid_ = -1;
  bool group_ = false;
  bool reaped_ = false;
  int status_ = 0;
  Fd input_;
  Fd output_;
  Fd error_;
};

// Reads two pipes together until both reach end of file, so that neither can
// fill up while the other is read, or until `limit` passes. The ends close as
// they finish. True when both finished.
bool read_both(Fd& out, Fd& err, std::string& out_text, std::string& err_text,
               std::optional<std::chrono::milliseconds> limit = std::nullopt);

struct Finished {
  std::string out;
  std::string err;
  int status = 0;  // as waitpid gives it
  bool succeeded() const;
};

// Runs the command to its end with both outputs on pipes read together.
[[nodiscard]] Result<Finished> run(Command command);

// "saiu com o código N" or "terminou pelo sinal N (name)".
std::string status_text(int status);

// The strings as exec's null-terminated array; `items` must outlive it.
std::vector<char*> exec_array(std::vector<std::string>& items);

// This process's environment with XDG_DATA_HOME and XDG_CACHE_HOME set to
// `data` and `cache`: programs running side by side must not download and
// swap the same files under each other. The user's shader cache and GStreamer
// registry stay shared (MESA_SHADER_CACHE_DIR, GST_REGISTRY_1_0), so a child
// does not start cold.
std::vector<std::string> environment_with_folders(const std::filesystem::path& data,
                                                  const std::filesystem::path& cache);

}  // namespace pravelin
