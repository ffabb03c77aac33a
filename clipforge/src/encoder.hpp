// Owns every FFmpeg object of one ProRes 4444 movie: the QuickTime muxer, the
// prores_ks encoder, the RGBA -> YUVA converter and a small ring of reused
// frames. Each step reports failure as the product's message; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace clipforge {

// A failure message for standard error; empty optional means success.
using Failure = std::optional<std::string>;

class Encoder {
 public:
  Encoder(int width, int height, int fps);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Creates the file, sets up the stream and encoder, writes the header.
  Failure open(const std::string& path);
  // Converts one RGBA frame and hands it to the encoder at pts = index,
  // draining packets whenever the encoder asks for it.
  Failure write(std::span<const std::uint8_t> rgba, std::int64_t index);
  // Flushes the encoder and writes the trailer.
  Failure finish();

 private:
  Failure drain(bool flushing, std::int64_t index);
  AVFrame* take_frame(std::int64_t index, Failure& failure);
  int allocate(AVFrame* frame) const;

  int width_;
  int height_;
  int fps_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* source_ = nullptr;   // wraps the caller's RGBA bytes, owns nothing
  std::vector<AVFrame*> ring_;  // reused encoder input frames
  bool file_open_ = false;
  bool header_written_ = false;
};

}  // namespace clipforge
