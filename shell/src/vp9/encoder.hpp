// VP9 with an alpha channel, encoded with libvpx through libavcodec. The web
// interface's own encoder cannot keep alpha on this platform, so the movie
// writer sends each frame here as straight RGBA and gets back the encoded
// colour and alpha bitstreams, which it muxes into WebM itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pravelin::vp9 {

struct Packet {
  std::vector<std::uint8_t> data;   // the colour frame
  std::vector<std::uint8_t> alpha;  // the alpha frame (empty when the encoder gave none)
  std::int64_t index = 0;           // frame index (presentation order)
  bool key = false;
};

struct Settings {
  int width = 0;
  int height = 0;
  int fps = 0;
  std::int64_t bitrate = 0;  // bits per second; 0 lets the encoder choose
};

class Encoder {
 public:
  // Fails with a message naming what went wrong; nothing is left open then.
  static std::unique_ptr<Encoder> open(const Settings& settings, std::string& error);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // One frame of width × height × 4 bytes (R, G, B, A, rows top to bottom).
  // Appends whatever packets the encoder produced to `out`.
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
};

// Packets as the page reads them: for each, the colour size and the alpha
// size (u32, little-endian), the frame index (i64, little-endian), a key
// flag byte, then the colour bytes and the alpha bytes.
std::vector<std::uint8_t> frame_packets(const std::vector<Packet>& packets);

}  // namespace pravelin::vp9
