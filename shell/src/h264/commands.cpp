#include "h264/commands.hpp"

namespace pravelin {

bool H264State::available() const { return h264::available(); }

void register_h264_commands(CommandTable& table, ShellContext& /*ctx*/, H264State& state) {
  table.add("h264_available", Runs::OnMain,
            [&state](const Invocation&) { return Reply::ok(state.available()); });
  table.add("h264_begin", Runs::OnMain, [&state](const Invocation& inv) {
    ArgReader args(inv);
    h264::Settings settings;
    settings.width = static_cast<int>(args.u32("width"));
    settings.height = static_cast<int>(args.u32("height"));
    settings.fps = static_cast<int>(args.u32("fps"));
    settings.bitrate = args.u32("bitrate");
    settings.level = static_cast<int>(args.u32("level"));
    if (!args.ok()) return args.error();
    return state.begin(settings);
  });
  // Encoding takes milliseconds to tens of milliseconds per frame: keep it off the window's thread.
  table.add("h264_frame", Runs::OnWorker, [&state](const Invocation& inv) {
    return state.frame(inv.binary, inv.body.data(), inv.body.size());
  });
  encoding::add_collect_commands(table, "h264", state);
  table.add("h264_abort", Runs::OnMain, [&state](const Invocation&) { return state.abort(); });
}

}  // namespace pravelin
