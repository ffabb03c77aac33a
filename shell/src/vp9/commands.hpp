// The shell's VP9-with-alpha encoder, one session at a time, for the page's
// WebM writer: "vp9_available", "vp9_begin" {width, height, fps, bitrate},
// "vp9_frame" (raw body: width × height × 4 RGBA bytes and one key-frame flag
// byte; answers the packets that came out), "vp9_finish" (answers the last
// packets and ends the session) and "vp9_abort" (drops the session; accepted
// when there is none).
//
// Wiring, once at start-up:
//   static pravelin::Vp9State vp9;
//   pravelin::register_vp9_commands(table, ctx, vp9);
#pragma once

#include <memory>
#include <mutex>

#include "lib/command.hpp"
#include "vp9/encoder.hpp"

namespace pravelin {

class Vp9State {
 public:
  bool available() const;
  Reply begin(const vp9::Settings& settings);
  Reply frame(bool binary, const std::uint8_t* data, std::size_t size);
  Reply finish();
  Reply abort();
  bool busy() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<vp9::Encoder> session_;
};

void register_vp9_commands(CommandTable& table, ShellContext& ctx, Vp9State& state);

}  // namespace pravelin
