// One encoding session at a time behind the page's commands, for any encoder
// with the shape of vp9::Encoder and h264::Encoder.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "encoding/rgba_encoder.hpp"
#include "lib/command.hpp"

namespace pravelin::encoding {

template <class Encoder>
class Sessions {
 public:
  explicit Sessions(std::string label) : label_(std::move(label)) {}

  bool busy() const {
    std::lock_guard lock(mutex_);
    return session_ != nullptr;
  }

  Reply begin(const typename Encoder::Settings& settings) {
    std::lock_guard lock(mutex_);
    if (session_) return Reply::fail("já existe uma codificação " + label_ + " em andamento");
    auto opened = Encoder::open(settings);
    if (!opened) return Reply::fail(opened.error());
    session_ = *std::move(opened);
    return Reply::ok();
  }

  // The frame's RGBA bytes and one key-frame flag byte.
  Reply frame(bool binary, const std::uint8_t* data, std::size_t size) {
    if (!binary) return Reply::fail("o quadro precisa vir como dado binário");
    std::lock_guard lock(mutex_);
    if (!session_) return Reply::fail(none());
    const std::size_t expected = session_->frame_bytes() + 1;
    if (size != expected) {
      return Reply::fail("quadro com " + std::to_string(size) + " bytes; esperados " +
                         std::to_string(expected));
    }
    auto packets = session_->encode(data, data[size - 1] == 1);
    if (!packets) {
      // A broken encoder cannot go on; the page aborts, but leave nothing open.
      session_.reset();
      return Reply::fail(packets.error());
    }
    return Reply::binary_data(frame_packets(*packets));
  }

  Reply finish() {
    std::lock_guard lock(mutex_);
    if (!session_) return Reply::fail(none());
    auto packets = session_->finish();
    session_.reset();
    if (!packets) return Reply::fail(packets.error());
    return Reply::binary_data(frame_packets(*packets));
  }

  Reply abort() {
    std::lock_guard lock(mutex_);
    session_.reset();
    return Reply::ok();
  }

 private:
  std::string none() const { return "nenhuma codificação " + label_ + " em andamento"; }
  std::string label_;
  mutable std::mutex mutex_;
  std::unique_ptr<Encoder> session_;
};

}  // namespace pravelin::encoding
