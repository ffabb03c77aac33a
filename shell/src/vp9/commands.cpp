#include "vp9/commands.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <string>
#include <vector>

namespace pravelin {

bool Vp9State::available() const { return avcodec_find_encoder_by_name("libvpx-vp9") != nullptr; }

bool Vp9State::busy() const {
  std::lock_guard lock(mutex_);
  return session_ != nullptr;
}

Reply Vp9State::begin(const vp9::Settings& settings) {
  std::lock_guard lock(mutex_);
  if (session_) return Reply::fail("já existe uma codificação VP9 em andamento");
  std::string error;
  session_ = vp9::Encoder::open(settings, error);
  if (!session_) return Reply::fail(error);
  return Reply::ok();
}

Reply Vp9State::frame(bool binary, const std::uint8_t* data, std::size_t size) {
  if (!binary) return Reply::fail("o quadro precisa vir como dado binário");
  std::lock_guard lock(mutex_);
  if (!session_) return Reply::fail("nenhuma codificação VP9 em andamento");
  const std::size_t expected = session_->frame_bytes() + 1;
  if (size != expected) {
    return Reply::fail("quadro com " + std::to_string(size) + " bytes; esperados " +
                       std::to_string(expected));
  }
  std::vector<vp9::Packet> packets;
  std::string error;
  if (!session_->encode(data, data[size - 1] == 1, packets, error)) {
    // A broken encoder cannot go on; the page aborts, but leave nothing open.
    session_.reset();
    return Reply::fail(error);
  }
  return Reply::binary_data(vp9::frame_packets(packets));
}

Reply Vp9State::finish() {
  std::lock_guard lock(mutex_);
  if (!session_) return Reply::fail("nenhuma codificação VP9 em andamento");
  std::vector<vp9::Packet> packets;
  std::string error;
  const bool ok = session_->finish(packets, error);
  session_.reset();
  if (!ok) return Reply::fail(error);
  return Reply::binary_data(vp9::frame_packets(packets));
}

Reply Vp9State::abort() {
  std::lock_guard lock(mutex_);
  session_.reset();
  return Reply::ok();
}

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
  table.add("vp9_finish", Runs::OnWorker, [&state](const Invocation&) { return state.finish(); });
  table.add("vp9_abort", Runs::OnMain, [&state](const Invocation&) { return state.abort(); });
}

}  // namespace pravelin
