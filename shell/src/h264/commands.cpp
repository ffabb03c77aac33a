#include "h264/commands.hpp"

#include <string>
#include <vector>

namespace pravelin {

bool H264State::available() const { return h264::available(); }

bool H264State::busy() const {
  std::lock_guard lock(mutex_);
  return session_ != nullptr;
}

Reply H264State::begin(const h264::Settings& settings) {
  std::lock_guard lock(mutex_);
  if (session_) return Reply::fail("já existe uma codificação H.264 em andamento");
  std::string error;
  session_ = h264::Encoder::open(settings, error);
  if (!session_) return Reply::fail(error);
  return Reply::ok();
}

Reply H264State::frame(bool binary, const std::uint8_t* data, std::size_t size) {
  if (!binary) return Reply::fail("o quadro precisa vir como dado binário");
  std::lock_guard lock(mutex_);
  if (!session_) return Reply::fail("nenhuma codificação H.264 em andamento");
  const std::size_t expected = session_->frame_bytes() + 1;
  if (size != expected) {
    return Reply::fail("quadro com " + std::to_string(size) + " bytes; esperados " +
                       std::to_string(expected));
  }
  std::vector<h264::Packet> packets;
  std::string error;
  if (!session_->encode(data, data[size - 1] == 1, packets, error)) {
    // A broken encoder cannot go on; the page aborts, but leave nothing open.
    session_.reset();
    return Reply::fail(error);
  }
  return Reply::binary_data(h264::frame_packets(packets));
}

Reply H264State::finish() {
  std::lock_guard lock(mutex_);
  if (!session_) return Reply::fail("nenhuma codificação H.264 em andamento");
  std::vector<h264::Packet> packets;
  std::string error;
  const bool ok = session_->finish(packets, error);
  session_.reset();
  if (!ok) return Reply::fail(error);
  return Reply::binary_data(h264::frame_packets(packets));
}

Reply H264State::abort() {
  std::lock_guard lock(mutex_);
  session_.reset();
  return Reply::ok();
}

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
  table.add("h264_finish", Runs::OnWorker, [&state](const Invocation&) { return state.finish(); });
  table.add("h264_abort", Runs::OnMain, [&state](const Invocation&) { return state.abort(); });
}

}  // namespace pravelin
