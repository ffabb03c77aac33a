// Owns every FFmpeg object of one ProRes 4444 movie: the QuickTime muxer, the
// prores_ks encoder, the RGBA -> YUVA converter and a pool of reused frame
// buffers. Each step reports failure as the product's message; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct AVBufferPool;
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
  int take_buffer(AVFrame* frame);

  int width_;
  int height_;
  int fps_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* source_ = nullptr;  // wraps the caller's RGBA bytes, owns nothing
  AVFrame* frame_ = nullptr;   // the converted frame handed to the encoder
  // Whole-frame buffers; one returns to the pool when the encoder releases
  // it, so the pool never holds more than the frames in flight plus one.
  AVBufferPool* pool_ = nullptr;
  int frame_buffer_size_ = 0;
  bool file_open_ = false;
  bool header_written_ = false;
};

}  // namespace clipforge
