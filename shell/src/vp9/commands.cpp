#include "vp9/commands.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace pravelin {

bool Vp9State::available() const { return avcodec_find_encoder_by_name("libvpx-vp9") != nullptr; }

void register_vp9_commands(CommandTable& table, ShellContext& /*ctx*/, Vp9State& state) {
  table.add("vp9_available", Runs::OnMain,
            [&state](const Invocation&) { return Reply::ok(state.available()); });
  table.add("vp9_begin", Runs::OnMain, [&state](const Invocation& inv) {
    ArgReader args(inv);
    vp9::Settings settings;
    settings.width = static_cast<int>(args.u32("width"));
    settings.height = static_cast<int>(args.u32("height"));
    settings.fps = static_cast<int>(args.u32("fps"));
    settings.bitrate = args.u32("bitrate");
    if (!args.ok()) return args.error();
    return state.begin(settings);
  });
  // Encoding takes tens of milliseconds per frame: keep it off the window's thread.
  table.add("vp9_frame", Runs::OnWorker, [&state](const Invocation& inv) {
    return state.frame(inv.binary, inv.body.data(), inv.body.size());
  });
  encoding::add_collect_commands(table, "vp9", state);
  table.add("vp9_abort", Runs::OnMain, [&state](const Invocation&) { return state.abort(); });
}

}  // namespace pravelin
