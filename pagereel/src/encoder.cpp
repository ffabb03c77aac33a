#include "encoder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace pagereel {

namespace {

void check(int ret, const char* what) {
  if (ret < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(ret, text, sizeof text);
    throw EncoderError(std::string("falha ao codificar o vídeo (") + what + "): " + text);
  }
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
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct FormatDeleter {
  void operator()(AVFormatContext* f) const {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

}  // namespace

struct Encoder::State {
  std::string path;
  int width = 0, height = 0, coded_w = 0, coded_h = 0;
  std::int64_t next_pts = 0;
  bool finished = false;
  std::unique_ptr<AVFormatContext, FormatDeleter> fmt;
  std::unique_ptr<AVCodecContext, CodecDeleter> codec;
  std::unique_ptr<AVFrame, FrameDeleter> frame;
  std::unique_ptr<AVPacket, PacketDeleter> packet;
  std::unique_ptr<SwsContext, SwsDeleter> sws;
  std::vector<std::uint8_t> padded;  // BGRA at the coded size, for odd sizes
  AVStream* stream = nullptr;

  void drain(bool flushing) {
    for (;;) {
      int ret = avcodec_receive_packet(codec.get(), packet.get());
      if (ret == AVERROR(EAGAIN) || (flushing && ret == AVERROR_EOF)) return;
      check(ret, "receber pacote");
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      check(av_interleaved_write_frame(fmt.get(), packet.get()), "gravar pacote");
    }
  }
};

Encoder::Encoder(const std::string& path, int width, int height, int fps)
    : s_(std::make_unique<State>()) {
  s_->path = path;
  s_->width = width;
  s_->height = height;
  s_->coded_w = width + (width & 1);
  s_->coded_h = height + (height & 1);

  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) throw EncoderError("falha ao codificar o vídeo: codificador libx264 ausente");

  AVFormatContext* raw_fmt = nullptr;
  check(avformat_alloc_output_context2(&raw_fmt, nullptr, "mp4", path.c_str()), "abrir formato");
  s_->fmt.reset(raw_fmt);

  s_->codec.reset(avcodec_alloc_context3(h264));
  if (!s_->codec) throw EncoderError("falha ao codificar o vídeo: sem memória");
  AVCodecContext* c = s_->codec.get();
  c->width = s_->coded_w;
  c->height = s_->coded_h;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  c->gop_size = 2 * fps;  // a key frame every 2 s keeps seeking cheap
  c->keyint_min = 2 * fps;
  c->max_b_frames = 2;
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->sample_aspect_ratio = AVRational{1, 1};
  if (s_->fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(c->priv_data, "preset", "veryfast", 0);
  av_opt_set(c->priv_data, "crf", "20", 0);
  // Scene-cut key frames would break the fixed 2 s grid the player seeks on.
  av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
  check(avcodec_open2(c, h264, nullptr), "abrir codificador");

  s_->stream = avformat_new_stream(s_->fmt.get(), nullptr);
  if (!s_->stream) throw EncoderError("falha ao codificar o vídeo: sem memória");
  s_->stream->time_base = c->time_base;
  s_->stream->avg_frame_rate = c->framerate;
  check(avcodec_parameters_from_context(s_->stream->codecpar, c), "copiar parâmetros");

  check(avio_open(&s_->fmt->pb, path.c_str(), AVIO_FLAG_WRITE), "abrir arquivo de saída");
  AVDictionary* mux_opts = nullptr;
  av_dict_set(&mux_opts, "movflags", "+faststart", 0);
  int ret = avformat_write_header(s_->fmt.get(), &mux_opts);
  av_dict_free(&mux_opts);
  check(ret, "escrever cabeçalho");

  s_->frame.reset(av_frame_alloc());
  s_->packet.reset(av_packet_alloc());
  if (!s_->frame || !s_->packet) throw EncoderError("falha ao codificar o vídeo: sem memória");
  s_->frame->format = c->pix_fmt;
  s_->frame->width = c->width;
  s_->frame->height = c->height;
  check(av_frame_get_buffer(s_->frame.get(), 0), "alocar quadro");

  s_->sws.reset(sws_getContext(s_->coded_w, s_->coded_h, AV_PIX_FMT_BGRA, s_->coded_w, s_->coded_h,
                               AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr,
                               nullptr));
  if (!s_->sws) throw EncoderError("falha ao codificar o vídeo: conversor de cores indisponível");
  // Full-range RGB in, studio-range BT.709 out, matching the stream's tags.
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(s_->sws.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  if (s_->coded_w != width || s_->coded_h != height) {
    s_->padded.assign(static_cast<size_t>(s_->coded_w) * s_->coded_h * 4, 0);
  }
}

Encoder::~Encoder() {
  if (!s_->finished) {
    s_->fmt.reset();
    std::remove(s_->path.c_str());
  }
}

int Encoder::coded_width() const { return s_->coded_w; }
int Encoder::coded_height() const { return s_->coded_h; }

void Encoder::add_frame(const std::uint8_t* bgra, int stride) {
  const std::uint8_t* src = bgra;
  int src_stride = stride;
  if (!s_->padded.empty()) {
    // Odd sizes: copy into the even buffer and repeat the last column and row.
    const int row = s_->coded_w * 4;
    for (int y = 0; y < s_->coded_h; ++y) {
      const std::uint8_t* in = bgra + static_cast<size_t>(std::min(y, s_->height - 1)) * stride;
      std::uint8_t* out = s_->padded.data() + static_cast<size_t>(y) * row;
      std::memcpy(out, in, static_cast<size_t>(s_->width) * 4);
      if (s_->coded_w != s_->width) std::memcpy(out + s_->width * 4, in + (s_->width - 1) * 4, 4);
    }
    src = s_->padded.data();
    src_stride = row;
  }
  check(av_frame_make_writable(s_->frame.get()), "preparar quadro");
  const std::uint8_t* planes[1] = {src};
  const int strides[1] = {src_stride};
  sws_scale(s_->sws.get(), planes, strides, 0, s_->coded_h, s_->frame->data, s_->frame->linesize);
  s_->frame->pts = s_->next_pts++;
  check(avcodec_send_frame(s_->codec.get(), s_->frame.get()), "enviar quadro");
  s_->drain(false);
}

void Encoder::finish() {
  check(avcodec_send_frame(s_->codec.get(), nullptr), "esvaziar codificador");
  s_->drain(true);
  check(av_write_trailer(s_->fmt.get()), "finalizar arquivo");
  check(avio_closep(&s_->fmt->pb), "fechar arquivo");
  s_->finished = true;
}

}  // namespace pagereel
