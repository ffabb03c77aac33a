#include "h264/encoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>

namespace pravelin::h264 {

namespace {

// The levels a codec string can name (level × 10), 1b left out.
constexpr std::array kLevels = {10, 11, 12, 13, 20, 21, 22, 30, 31, 32,
                                40, 41, 42, 50, 51, 52, 60, 61, 62};
// Level 6.2's largest frame, in 16 × 16 macroblocks.
constexpr long kMaxMacroblocks = 139264;

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

bool available() { return avcodec_find_encoder_by_name("libx264") != nullptr; }

struct Encoder::Impl {
  std::unique_ptr<AVCodecContext, CodecDeleter> codec;
  std::unique_ptr<AVFrame, FrameDeleter> frame;
  std::unique_ptr<AVPacket, PacketDeleter> packet;
  std::unique_ptr<SwsContext, ScaleDeleter> scale;
};

Encoder::Encoder(std::unique_ptr<Impl> impl, Settings settings)
    : impl_(std::move(impl)), settings_(settings), over_black_(frame_bytes()) {}

Encoder::~Encoder() = default;

std::unique_ptr<Encoder> Encoder::open(const Settings& s, std::string& error) {
  if (s.width <= 0 || s.height <= 0 || s.width % 2 != 0 || s.height % 2 != 0) {
    error = "tamanho inválido: " + std::to_string(s.width) + "x" + std::to_string(s.height);
    return nullptr;
  }
  const long macroblocks = ((s.width + 15L) / 16) * ((s.height + 15L) / 16);
  if (macroblocks > kMaxMacroblocks) {
    error = "tamanho acima do limite do H.264";
    return nullptr;
  }
  if (s.fps <= 0) {
    error = "taxa de quadros inválida: " + std::to_string(s.fps);
    return nullptr;
  }
  if (s.bitrate <= 0) {
    error = "taxa de bits inválida: " + std::to_string(s.bitrate);
    return nullptr;
  }
  if (std::find(kLevels.begin(), kLevels.end(), s.level) == kLevels.end()) {
    error = "nível H.264 inválido: " + std::to_string(s.level);
    return nullptr;
  }
  // libx264 prints its settings and statistics on every session; only errors matter here.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  if (!x264) {
    error = "codificador H.264 (libx264) não encontrado";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->codec.reset(avcodec_alloc_context3(x264));
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->codec || !impl->frame || !impl->packet) {
    error = "sem memória para o codificador H.264";
    return nullptr;
  }
  AVCodecContext* c = impl->codec.get();
  c->width = s.width;
  c->height = s.height;
  c->time_base = AVRational{1, s.fps};
  c->framerate = AVRational{s.fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // The bitrate is both the average and the ceiling: a one-second buffer at
  // that rate keeps every second of the movie within it.
  c->bit_rate = s.bitrate;
  c->rc_max_rate = s.bitrate;
  c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(s.bitrate, INT32_MAX));
  // Written into the stream as announced by the codec string.
  c->level = s.level;
  // Key frames are asked for by the page; this only bounds the gap.
  c->gop_size = 2 * s.fps;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
  c->thread_count = 0;
  av_opt_set(c->priv_data, "preset", "medium", 0);
  av_opt_set(c->priv_data, "profile", "high", 0);
  av_opt_set_int(c->priv_data, "forced-idr", 1, 0);
  int ret = avcodec_open2(c, x264, nullptr);
  if (ret < 0) {
    error = "não foi possível abrir o codificador H.264: " + av_error_text(ret);
    return nullptr;
  }

  AVFrame* f = impl->frame.get();
  f->format = AV_PIX_FMT_YUV420P;
  f->width = s.width;
  f->height = s.height;
  ret = av_frame_get_buffer(f, 0);
  if (ret < 0) {
    error = "sem memória para o quadro H.264: " + av_error_text(ret);
    return nullptr;
  }
  impl->scale.reset(sws_getContext(s.width, s.height, AV_PIX_FMT_RGBA, s.width, s.height,
                                   AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!impl->scale) {
    error = "conversão RGBA para YUV indisponível";
    return nullptr;
  }
  // The canvas holds sRGB values: convert with BT.709 coefficients to video range.
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(impl->scale.get(), coefficients, 1, coefficients, 0, 0, 1 << 16,
                           1 << 16);
  return std::unique_ptr<Encoder>(new Encoder(std::move(impl), s));
}

bool Encoder::encode(const std::uint8_t* rgba, bool force_key, std::vector<Packet>& out,
                     std::string& error) {
  AVFrame* f = impl_->frame.get();
  int ret = av_frame_make_writable(f);
  if (ret < 0) {
    error = "quadro H.264 indisponível: " + av_error_text(ret);
    return false;
  }
  // Over black, as a player shows a transparent picture.
  const std::size_t bytes = frame_bytes();
  for (std::size_t i = 0; i < bytes; i += 4) {
    const unsigned a = rgba[i + 3];
    for (std::size_t k = 0; k < 3; ++k) {
      over_black_[i + k] = static_cast<std::uint8_t>((rgba[i + k] * a + 127) / 255);
    }
    over_black_[i + 3] = 255;
  }
  const std::uint8_t* src[1] = {over_black_.data()};
  const int stride[1] = {settings_.width * 4};
  sws_scale(impl_->scale.get(), src, stride, 0, settings_.height, f->data, f->linesize);
  f->pts = next_index_++;
  f->pict_type = force_key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  ret = avcodec_send_frame(impl_->codec.get(), f);
  if (ret < 0) {
    error = "falha ao codificar o quadro: " + av_error_text(ret);
    return false;
  }
  return drain(out, error);
}

bool Encoder::finish(std::vector<Packet>& out, std::string& error) {
  int ret = avcodec_send_frame(impl_->codec.get(), nullptr);
  if (ret < 0 && ret != AVERROR_EOF) {
    error = "falha ao concluir o H.264: " + av_error_text(ret);
    return false;
  }
  return drain(out, error);
}

bool Encoder::drain(std::vector<Packet>& out, std::string& error) {
  AVPacket* p = impl_->packet.get();
  for (;;) {
    int ret = avcodec_receive_packet(impl_->codec.get(), p);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
    if (ret < 0) {
      error = "falha ao codificar o quadro: " + av_error_text(ret);
      return false;
    }
    Packet packet;
    packet.data.assign(p->data, p->data + p->size);
    packet.index = p->pts;
    packet.key = (p->flags & AV_PKT_FLAG_KEY) != 0;
    out.push_back(std::move(packet));
    av_packet_unref(p);
  }
}

}  // namespace pravelin::h264
