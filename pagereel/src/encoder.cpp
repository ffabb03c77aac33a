#include "encoder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ffmpeg.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace pagereel {

namespace {

void check(int ret, const char* what) {
  if (auto status = pravelin::check(ret, std::string("falha ao codificar o vídeo (") + what + ")");
      !status) {
    throw EncoderError(status.error());
  }
}

}  // namespace

struct Encoder::State {
  std::string path;
  int width = 0, height = 0, coded_w = 0, coded_h = 0;
  std::int64_t next_pts = 0;
  bool finished = false;
  pravelin::AvFormatOutputPtr fmt;
  pravelin::AvCodecContextPtr codec;
  pravelin::AvFramePtr frame;
  pravelin::AvPacketPtr packet;
  bool frame_open = false;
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
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->sample_aspect_ratio = AVRational{1, 1};
  c->thread_count = 0;  // as many encoder threads as the machine has cores
  if (s_->fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A fast preset keeps recording well under the video's own length. No
  // B-frames: frames decode in the order they are stored, which keeps
  // scrubbing cheap. Scene-cut key frames would break the fixed 2 s grid.
  av_opt_set(c->priv_data, "preset", "superfast", 0);
  av_opt_set(c->priv_data, "crf", "23", 0);
  av_opt_set(c->priv_data, "x264-params", "scenecut=0:bframes=0", 0);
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
}

Encoder::~Encoder() {
  if (!s_->finished) {
    s_->fmt.reset();
    std::remove(s_->path.c_str());
  }
}

int Encoder::coded_width() const { return s_->coded_w; }
int Encoder::coded_height() const { return s_->coded_h; }

std::uint8_t* Encoder::plane(int index) {
  if (!s_->frame_open) {
    check(av_frame_make_writable(s_->frame.get()), "preparar quadro");
    s_->frame_open = true;
  }
  return s_->frame->data[index];
}

int Encoder::stride(int index) const { return s_->frame->linesize[index]; }

void Encoder::send_frame() {
  s_->frame_open = false;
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
