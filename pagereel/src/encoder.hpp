// H.264 in MP4 with FFmpeg: 4:2:0 frames in, a file with its index first out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.hpp"

namespace pagereel {

// Every failure is the text shown to the user ("falha ao codificar o vídeo…").
class Encoder {
 public:
  // `width` and `height` are the picture's size; the coded size is rounded up
  // to even numbers, as 4:2:0 needs.
  static pravelin::Result<std::unique_ptr<Encoder>> open(const std::string& path, int width,
                                                         int height, int fps);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Starts the next frame; then fill its planes Y, U, V (at the coded size)
  // completely and call `send_frame`.
  pravelin::Status begin_frame();
  std::uint8_t* plane(int index);
  int stride(int index) const;
  pravelin::Status send_frame();
  // Flushes the encoder and writes the trailer. Without it the file is removed.
  pravelin::Status finish();

  int coded_width() const;
  int coded_height() const;

 private:
  Encoder();
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace pagereel
