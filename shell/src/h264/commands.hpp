// The shell's H.264 encoder, one session at a time, for the page's MP4
// writer: "h264_available", "h264_begin" {width, height, fps, bitrate, level},
// "h264_frame" (raw body: width × height × 4 RGBA bytes and one key-frame flag
// byte; answers the packets that came out, framed as the VP9 encoder's),
// "h264_finish" (answers the last packets and ends the session) and
// "h264_abort" (drops the session; accepted when there is none).
//
// Wiring, once at start-up:
//   static pravelin::H264State h264;
//   pravelin::register_h264_commands(table, ctx, h264);
#pragma once

#include <memory>
#include <mutex>

#include "h264/encoder.hpp"
#include "lib/command.hpp"

namespace pravelin {

class H264State {
 public:
  bool available() const;
  Reply begin(const h264::Settings& settings);
  Reply frame(bool binary, const std::uint8_t* data, std::size_t size);
  Reply finish();
  Reply abort();
  bool busy() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<h264::Encoder> session_;
};

void register_h264_commands(CommandTable& table, ShellContext& ctx, H264State& state);

}  // namespace pravelin
