#include "preview/commands.hpp"

#include "preview/preview.hpp"

namespace pravelin {

void register_preview_commands(CommandTable& table, ShellContext&) {
  table.add("preview_allow", Runs::OnMain, [](const Invocation& inv) {
    ArgReader args(inv);
    const auto path = args.text("path");
    if (!args.ok()) {
      return args.error();
    }
    const Status status = preview::allow_exported(path);
    return status ? Reply::ok() : Reply::fail(status.error());
  });
}

}  // namespace pravelin
