// H.264 in MP4 with FFmpeg: 4:2:0 frames in, a file with its index first out.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace pagereel {

struct EncoderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Encoder {
 public:
  // `width` and `height` are the picture's size; the coded size is rounded up
  // to even numbers, as 4:2:0 needs.
  Encoder(const std::string& path, int width, int height, int fps);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // The next frame to fill: planes Y, U, V at the coded size. Fill it
  // completely, then call `send_frame`.
  std::uint8_t* plane(int index);
  int stride(int index) const;
  void send_frame();
  // Flushes the encoder and writes the trailer. Without it the file is removed.
  void finish();

  int coded_width() const;
  int coded_height() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace pagereel
