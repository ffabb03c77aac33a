#include "vp9/encoder.hpp"

extern "C" {
#include <libavutil/opt.h>
}

namespace pravelin::vp9 {

namespace {

// libvpx's largest frame side.
constexpr int kMaxSide = 16384;

}  // namespace

Result<std::unique_ptr<Encoder>> Encoder::open(const Settings& s) {
  if (auto size = encoding::check_size(s.width, s.height); !size) return size.failure();
  if (s.width > kMaxSide || s.height > kMaxSide) {
    return fail("tamanho acima do limite do VP9 (" + std::to_string(kMaxSide) + " pixels)");
  }
  if (auto rate = encoding::check_rate(s.fps); !rate) return rate.failure();
  const encoding::Codec vpx{"libvpx-vp9", "libvpx", "VP9", AV_PIX_FMT_YUVA420P,
                            [&s](AVCodecContext* c) {
                              c->bit_rate = s.bitrate;
                              // No look-ahead: every frame comes back with the call
                              // that sent it, so the page never holds more than one
                              // frame and cancelling loses nothing.
                              av_opt_set_int(c->priv_data, "lag-in-frames", 0, 0);
                              av_opt_set(c->priv_data, "deadline", "good", 0);
                              av_opt_set_int(c->priv_data, "cpu-used", 5, 0);
                              av_opt_set_int(c->priv_data, "row-mt", 1, 0);
                            }};
  auto encoder = encoding::RgbaEncoder::open(vpx, s.width, s.height, s.fps);
  if (!encoder) return encoder.failure();
  return std::unique_ptr<Encoder>(new Encoder(*std::move(encoder), s));
}

}  // namespace pravelin::vp9
