// Owns every FFmpeg object of one ProRes 4444 movie: the QuickTime muxer, the
// ProRes encoder, the RGBA -> YUVA converter and a pool of reused frame
// buffers. Each step reports failure as the product's message; nothing throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/ffmpeg.hpp"
#include "common/result.hpp"

namespace clipforge {

// A failure message for standard error.
using pravelin::Status;

// The FFmpeg encoder used for a movie `width` pixels wide.
const char* prores_encoder_for(int width);

class Encoder {
 public:
  Encoder(int width, int height, int fps);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Creates the file, sets up the stream and encoder, writes the header.
  Status open(const std::string& path);
  // Converts one RGBA frame and hands it to the encoder at pts = index,
  // draining packets whenever the encoder asks for it.
  Status write(std::span<const std::uint8_t> rgba, std::int64_t index);
  // Flushes the encoder and writes the trailer.
  Status finish();

 private:
  Status drain(bool flushing, std::int64_t index);
  int take_buffer(AVFrame* frame);

  int width_;
  int height_;
  int fps_;
  // Freed in the reverse order: frames first, the muxer (and its file) last.
  pravelin::AvFormatOutputPtr format_;
  // Whole-frame buffers; one returns to the pool when the encoder releases
  // it, so the pool never holds more than the frames in flight plus one.
  pravelin::AvBufferPoolPtr pool_;
  pravelin::AvCodecContextPtr codec_;
  AVStream* stream_ = nullptr;  // owned by the muxer
  pravelin::SwsContextPtr sws_;
  pravelin::AvPacketPtr packet_;
  pravelin::AvFramePtr source_;  // wraps the caller's RGBA bytes, owns nothing
  pravelin::AvFramePtr frame_;   // the converted frame handed to the encoder
  int frame_buffer_size_ = 0;
  bool header_written_ = false;
};

}  // namespace clipforge
