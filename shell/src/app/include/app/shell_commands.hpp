// Builds the command table: the shell's own commands, the file-system plug-in
// operations and every feature's commands, over the process's managed states.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frames/frame_path.hpp"
#include "lib/command.hpp"
#include "lib/windows.hpp"

namespace pravelin {

// One instance of each feature's state for the whole process; defined in
// shell_commands.cpp so that features join the shell in one place.
struct ManagedStates;

// A headless run that cannot succeed is refused before any window exists:
// prints its "erro" line and gives the exit status; nothing otherwise.
std::optional<int> refuse_headless_job(int argc, char** argv);

// Whether the command line asks for a headless export.
bool headless_run(int argc, char** argv);

class ShellCommands {
 public:
  // Reads the command line (a headless job is taken from it here, before any window exists).
  ShellCommands(ShellContext& ctx, std::shared_ptr<WindowOps> windows, int argc, char** argv);
  ~ShellCommands();
  ShellCommands(const ShellCommands&) = delete;
  ShellCommands& operator=(const ShellCommands&) = delete;

  const CommandTable& table() const { return table_; }

  // Runs once when the windows exist: arms the splash fallback and remembers
  // a project file named on the command line.
  void setup(std::chrono::milliseconds fallback_delay);

  // The desktop asked to open documents (URIs) while the application runs.
  void opened(const std::vector<std::string>& uris);

  // The page process of a window died (`reason`: WebKit's code). The main
  // window's exports are stopped; a headless run fails at once, the desktop
  // reloads the interface, which then reopens the document.
  void page_lost(const std::string& window, int reason);

  // True when the command line asked for a headless export.
  bool headless() const;

  // The encoders whose input the direct frame path shares with the page.
  FrameTargets frame_targets();

 private:
  // Ends every export the page had running; true when there was one.
  bool stop_exports();

  ShellContext& ctx_;
  std::shared_ptr<WindowOps> windows_;
  std::vector<std::string> args_;
  std::unique_ptr<ManagedStates> states_;
  CommandTable table_;
};

}  // namespace pravelin
