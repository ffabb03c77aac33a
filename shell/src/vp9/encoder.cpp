#include "vp9/encoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace pravelin::vp9 {

namespace {

// libvpx's largest frame side.
constexpr int kMaxSide = 16384;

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

struct Encoder::Impl {
  std::unique_ptr<AVCodecContext, CodecDeleter> codec;
  std::unique_ptr<AVFrame, FrameDeleter> frame;
  std::unique_ptr<AVPacket, PacketDeleter> packet;
  std::unique_ptr<SwsContext, ScaleDeleter> scale;
};

Encoder::Encoder(std::unique_ptr<Impl> impl, Settings settings)
    : impl_(std::move(impl)), settings_(settings) {}

Encoder::~Encoder() = default;

std::unique_ptr<Encoder> Encoder::open(const Settings& s, std::string& error) {
  if (s.width <= 0 || s.height <= 0 || s.width % 2 != 0 || s.height % 2 != 0) {
    error = "tamanho inválido: " + std::to_string(s.width) + "x" + std::to_string(s.height);
    return nullptr;
  }
  if (s.width > kMaxSide || s.height > kMaxSide) {
    error = "tamanho acima do limite do VP9 (" + std::to_string(kMaxSide) + " pixels)";
    return nullptr;
  }
  if (s.fps <= 0) {
    error = "taxa de quadros inválida: " + std::to_string(s.fps);
    return nullptr;
  }
  // libvpx announces its version and defaults on every open; only errors matter here.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* vpx = avcodec_find_encoder_by_name("libvpx-vp9");
  if (!vpx) {
    error = "codificador VP9 (libvpx) não encontrado";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->codec.reset(avcodec_alloc_context3(vpx));
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->codec || !impl->frame || !impl->packet) {
    error = "sem memória para o codificador VP9";
    return nullptr;
  }
  AVCodecContext* c = impl->codec.get();
  c->width = s.width;
  c->height = s.height;
  c->time_base = AVRational{1, s.fps};
  c->framerate = AVRational{s.fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUVA420P;
  c->bit_rate = s.bitrate;
  // Key frames are asked for by the page; this only bounds the gap.
  c->gop_size = 2 * s.fps;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
  c->thread_count = 0;
  // No look-ahead: every frame comes back with the call that sent it, so the
  // page never holds more than one frame and cancelling loses nothing.
  av_opt_set_int(c->priv_data, "lag-in-frames", 0, 0);
  av_opt_set(c->priv_data, "deadline", "good", 0);
  av_opt_set_int(c->priv_data, "cpu-used", 5, 0);
  av_opt_set_int(c->priv_data, "row-mt", 1, 0);
  int ret = avcodec_open2(c, vpx, nullptr);
  if (ret < 0) {
    error = "não foi possível abrir o codificador VP9: " + av_error_text(ret);
    return nullptr;
  }

  AVFrame* f = impl->frame.get();
  f->format = AV_PIX_FMT_YUVA420P;
  f->width = s.width;
  f->height = s.height;
  ret = av_frame_get_buffer(f, 0);
  if (ret < 0) {
    error = "sem memória para o quadro VP9: " + av_error_text(ret);
    return nullptr;
  }
  impl->scale.reset(sws_getContext(s.width, s.height, AV_PIX_FMT_RGBA, s.width, s.height,
                                   AV_PIX_FMT_YUVA420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!impl->scale) {
    error = "conversão RGBA para YUVA indisponível";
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
    error = "quadro VP9 indisponível: " + av_error_text(ret);
    return false;
  }
  const std::uint8_t* src[1] = {rgba};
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
    error = "falha ao concluir o VP9: " + av_error_text(ret);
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
    // libvpx puts the alpha frame in Matroska "block additional" side data:
    // an 8-byte big-endian BlockAddID (1) followed by the VP9 alpha frame.
    std::size_t side_size = 0;
    const std::uint8_t* side =
        av_packet_get_side_data(p, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, &side_size);
    if (side && side_size > 8) packet.alpha.assign(side + 8, side + side_size);
    out.push_back(std::move(packet));
    av_packet_unref(p);
  }
}

std::vector<std::uint8_t> frame_packets(const std::vector<Packet>& packets) {
  std::vector<std::uint8_t> bytes;
  auto put = [&bytes](std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  for (const Packet& p : packets) {
    put(p.data.size(), 4);
    put(p.alpha.size(), 4);
    put(static_cast<std::uint64_t>(p.index), 8);
    bytes.push_back(p.key ? 1 : 0);
    bytes.insert(bytes.end(), p.data.begin(), p.data.end());
    bytes.insert(bytes.end(), p.alpha.begin(), p.alpha.end());
  }
  return bytes;
}

}  // namespace pravelin::vp9
