#include "lib/shell_commands.hpp"

#include "lib/fs_commands.hpp"

namespace pravelin {

struct ManagedStates {};

ShellCommands::ShellCommands(ShellContext& ctx, std::shared_ptr<WindowOps> windows, int argc,
                             char** argv)
    : ctx_(ctx), windows_(std::move(windows)), states_(std::make_unique<ManagedStates>()) {
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);

  table_.add("app_ready", Runs::OnMain, [this](const Invocation&) {
    reveal(*windows_);
    return Reply::ok();
  });
  register_fs_commands(table_, ctx_);
}

ShellCommands::~ShellCommands() = default;

void ShellCommands::setup(std::chrono::milliseconds fallback_delay) {
  arm_fallback(windows_, fallback_delay);
}

void ShellCommands::opened(const std::vector<std::string>& uris) { (void)uris; }

bool ShellCommands::headless() const {
  for (std::size_t i = 1; i + 1 < args_.size(); ++i) {
    if (args_[i] == "--export") return true;
  }
  return false;
}

}  // namespace pravelin
