#include "yuv_page.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/ffmpeg.hpp"

namespace pagereel {

namespace {

std::uint8_t clamp_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

YuvColour to_yuv(const std::uint8_t bgra[4]) {
  const double b = bgra[0], g = bgra[1], r = bgra[2];
  const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {clamp_byte(16 + luma * 219.0 / 255.0),
          clamp_byte(128 + (b - luma) / 1.8556 * 224.0 / 255.0),
          clamp_byte(128 + (r - luma) / 1.5748 * 224.0 / 255.0)};
}

pravelin::Result<YuvPage> convert_page(const PageImage& page) {
  YuvPage out;
  out.width = page.width;
  out.height = page.height;
  out.chroma_width = (page.width + 1) / 2;
  out.chroma_height = (page.height + 1) / 2;
  out.y.resize(static_cast<size_t>(out.width) * out.height);
  out.u.resize(static_cast<size_t>(out.chroma_width) * out.chroma_height);
  out.v.resize(out.u.size());
  out.background = to_yuv(page.background);

  pravelin::SwsContextPtr sws(sws_getContext(
      page.width, page.height, AV_PIX_FMT_BGRA, page.width, page.height, AV_PIX_FMT_YUV420P,
      SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!sws) return pravelin::fail("falha ao codificar o vídeo: conversor de cores indisponível");
  // Full-range RGB in, studio-range BT.709 out, matching the stream's tags.
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(sws.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  const std::uint8_t* src[1] = {page.bgra.data()};
  const int src_stride[1] = {page.width * 4};
  std::uint8_t* dst[3] = {out.y.data(), out.u.data(), out.v.data()};
  const int dst_stride[3] = {out.width, out.chroma_width, out.chroma_width};
  sws_scale(sws.get(), src, src_stride, 0, page.height, dst, dst_stride);
  return out;
}

}  // namespace pagereel
