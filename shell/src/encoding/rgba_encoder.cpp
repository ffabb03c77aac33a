#include "encoding/rgba_encoder.hpp"

extern "C" {
#include <libavutil/log.h>
}

namespace pravelin::encoding {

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

Status check_size(int width, int height) {
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
    return fail("tamanho inválido: " + std::to_string(width) + "x" + std::to_string(height));
  }
  return ok();
}

Status check_rate(int fps) {
  if (fps <= 0) {
    return fail("taxa de quadros inválida: " + std::to_string(fps));
  }
  return ok();
}

Result<std::unique_ptr<RgbaEncoder>> RgbaEncoder::open(const Codec& codec, int width, int height,
                                                       int fps) {
  const std::string label = codec.label;
  // The encoders announce their settings on every session; only errors matter here.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* found = avcodec_find_encoder_by_name(codec.encoder);
  if (!found) {
    return fail("codificador " + label + " (" + codec.library + ") não encontrado");
  }
  std::unique_ptr<RgbaEncoder> e(new RgbaEncoder());
  e->label_ = label;
  e->width_ = width;
  e->height_ = height;
  e->codec_.reset(avcodec_alloc_context3(found));
  e->frame_.reset(av_frame_alloc());
  e->packet_.reset(av_packet_alloc());
  if (!e->codec_ || !e->frame_ || !e->packet_) {
    return fail("sem memória para o codificador " + label);
  }
  AVCodecContext* c = e->codec_.get();
  c->width = width;
  c->height = height;
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  c->pix_fmt = codec.format;
  // Key frames are asked for by the page; this only bounds the gap.
  c->gop_size = 2 * fps;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
  c->thread_count = 0;
  codec.configure(c);
  if (auto opened =
          check(avcodec_open2(c, found, nullptr), "não foi possível abrir o codificador " + label);
      !opened) {
    return opened.failure();
  }
  AVFrame* f = e->frame_.get();
  f->format = codec.format;
  f->width = width;
  f->height = height;
  if (auto buffer = check(av_frame_get_buffer(f, 0), "sem memória para o quadro " + label);
      !buffer) {
    return buffer.failure();
  }
  e->scale_.reset(sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, codec.format,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!e->scale_) {
    return fail(std::string("conversão RGBA para ") +
                (codec.format == AV_PIX_FMT_YUVA420P ? "YUVA" : "YUV") + " indisponível");
  }
  // The canvas holds sRGB values: convert with BT.709 coefficients to video range.
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(e->scale_.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  return e;
}

Result<std::vector<Packet>> RgbaEncoder::encode(const std::uint8_t* rgba, bool force_key) {
  AVFrame* f = frame_.get();
  if (auto writable = check(av_frame_make_writable(f), "quadro " + label_ + " indisponível");
      !writable) {
    return writable.failure();
  }
  const std::uint8_t* src[1] = {rgba};
  const int stride[1] = {width_ * 4};
  sws_scale(scale_.get(), src, stride, 0, height_, f->data, f->linesize);
  f->pts = next_index_++;
  f->pict_type = force_key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  if (auto sent = check(avcodec_send_frame(codec_.get(), f), "falha ao codificar o quadro");
      !sent) {
    return sent.failure();
  }
  return drain();
}

Result<std::vector<Packet>> RgbaEncoder::finish() {
  const int ret = avcodec_send_frame(codec_.get(), nullptr);
  if (ret != AVERROR_EOF) {
    if (auto sent = check(ret, "falha ao concluir o " + label_); !sent) {
      return sent.failure();
    }
  }
  return drain();
}

Result<std::vector<Packet>> RgbaEncoder::drain() {
  std::vector<Packet> out;
  AVPacket* p = packet_.get();
  for (;;) {
    const int ret = avcodec_receive_packet(codec_.get(), p);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return out;
    if (auto received = check(ret, "falha ao codificar o quadro"); !received) {
      return received.failure();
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

}  // namespace pravelin::encoding
