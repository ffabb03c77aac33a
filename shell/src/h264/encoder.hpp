// H.264 (High profile) encoded with libx264 through libavcodec, for the page's
// MP4 writer. The webview's own encoder ignores the bitrate it is given and
// writes another level than the one announced, so the movie writer sends each
// frame here as straight RGBA and muxes the Annex B packets that come back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vp9/encoder.hpp"

namespace pravelin::h264 {

// The same packet record as the VP9 encoder's (with no alpha), so the page
// reads both answers with one parser.
using Packet = vp9::Packet;
using vp9::frame_packets;

struct Settings {
  int width = 0;
  int height = 0;
  int fps = 0;
  std::int64_t bitrate = 0;  // average bits per second, also the ceiling
  int level = 0;             // level × 10 as in the codec string (40 for 4.0)
};

class Encoder {
 public:
  // Fails with a message naming what went wrong; nothing is left open then.
  static std::unique_ptr<Encoder> open(const Settings& settings, std::string& error);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // One frame of width × height × 4 bytes (R, G, B, A straight, rows top to
  // bottom); alpha is dropped by laying the picture over black. Appends the
  // packets that came out (in decoding order) to `out`.
  bool encode(const std::uint8_t* rgba, bool force_key, std::vector<Packet>& out,
              std::string& error);
  // Drains the encoder; no frames may follow.
  bool finish(std::vector<Packet>& out, std::string& error);

  const Settings& settings() const { return settings_; }
  std::size_t frame_bytes() const {
    return static_cast<std::size_t>(settings_.width) * settings_.height * 4;
  }

 private:
  struct Impl;
  explicit Encoder(std::unique_ptr<Impl> impl, Settings settings);
  bool drain(std::vector<Packet>& out, std::string& error);
  std::unique_ptr<Impl> impl_;
  Settings settings_;
  std::int64_t next_index_ = 0;
  std::vector<std::uint8_t> over_black_;
};

// Whether libx264 is there.
bool available();

}  // namespace pravelin::h264
