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

using pravelin::fail;
using pravelin::Status;

Status check(int ret, const char* what) {
  return pravelin::check(ret, std::string("falha ao codificar o vídeo (") + what + ")");
}

const char* const kNoMemory = "falha ao codificar o vídeo: sem memória";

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
  AVStream* stream = nullptr;

  Status drain(bool flushing) {
    for (;;) {
      int ret = avcodec_receive_packet(codec.get(), packet.get());
      if (ret == AVERROR(EAGAIN) || (flushing && ret == AVERROR_EOF)) return pravelin::ok();
      if (auto st = check(ret, "receber pacote"); !st) return st;
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (auto st = check(av_interleaved_write_frame(fmt.get(), packet.get()), "gravar pacote");
          !st) {
        return st;
      }
    }
  }

  Status open(const std::string& path, int width, int height, int fps);
};

Encoder::Encoder() : s_(std::make_unique<State>()) {}

pravelin::Result<std::unique_ptr<Encoder>> Encoder::open(const std::string& path, int width,
                                                         int height, int fps) {
  std::unique_ptr<Encoder> encoder(new Encoder());
  if (auto st = encoder->s_->open(path, width, height, fps); !st) return st.failure();
  return encoder;
}

Status Encoder::State::open(const std::string& path, int width, int height, int fps) {
  this->path = path;
  this->width = width;
  this->height = height;
  coded_w = width + (width & 1);
  coded_h = height + (height & 1);

  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) return fail("falha ao codificar o vídeo: codificador libx264 ausente");

  AVFormatContext* raw_fmt = nullptr;
  if (auto st = check(avformat_alloc_output_context2(&raw_fmt, nullptr, "mp4", path.c_str()),
                      "abrir formato");
      !st)
    return st;
  fmt.reset(raw_fmt);

  codec.reset(avcodec_alloc_context3(h264));
  if (!codec) return fail(kNoMemory);
  AVCodecContext* c = codec.get();
  c->width = coded_w;
  c->height = coded_h;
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
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A fast preset keeps recording well under the video's own length. No
  // B-frames: frames decode in the order they are stored, which keeps
  // scrubbing cheap. Scene-cut key frames would break the fixed 2 s grid.
  av_opt_set(c->priv_data, "preset", "superfast", 0);
  av_opt_set(c->priv_data, "crf", "23", 0);
  av_opt_set(c->priv_data, "x264-params", "scenecut=0:bframes=0", 0);
  if (auto st = check(avcodec_open2(c, h264, nullptr), "abrir codificador"); !st) return st;

  stream = avformat_new_stream(fmt.get(), nullptr);
  if (!stream) return fail(kNoMemory);
  stream->time_base = c->time_base;
  stream->avg_frame_rate = c->framerate;
  if (auto st = check(avcodec_parameters_from_context(stream->codecpar, c), "copiar parâmetros");
      !st)
    return st;

  if (auto st = check(avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE), "abrir arquivo de saída");
      !st)
    return st;
  AVDictionary* mux_opts = nullptr;
  av_dict_set(&mux_opts, "movflags", "+faststart", 0);
  int ret = avformat_write_header(fmt.get(), &mux_opts);
  av_dict_free(&mux_opts);
  if (auto st = check(ret, "escrever cabeçalho"); !st) return st;

  frame.reset(av_frame_alloc());
  packet.reset(av_packet_alloc());
  if (!frame || !packet) return fail(kNoMemory);
  frame->format = c->pix_fmt;
  frame->width = c->width;
  frame->height = c->height;
  if (auto st = check(av_frame_get_buffer(frame.get(), 0), "alocar quadro"); !st) return st;
  return pravelin::ok();
}

Encoder::~Encoder() {
  if (!s_->finished) {
    s_->fmt.reset();
    std::remove(s_->path.c_str());
  }
}

int Encoder::coded_width() const { return s_->coded_w; }
int Encoder::coded_height() const { return s_->coded_h; }

Status Encoder::begin_frame() {
  return check(av_frame_make_writable(s_->frame.get()), "preparar quadro");
}

std::uint8_t* Encoder::plane(int index) { return s_->frame->data[index]; }

int Encoder::stride(int index) const { return s_->frame->linesize[index]; }

Status Encoder::send_frame() {
  s_->frame->pts = s_->next_pts++;
  if (auto st = check(avcodec_send_frame(s_->codec.get(), s_->frame.get()), "enviar quadro"); !st) {
    return st;
  }
  return s_->drain(false);
}

Status Encoder::finish() {
  if (auto st = check(avcodec_send_frame(s_->codec.get(), nullptr), "esvaziar codificador"); !st) {
    return st;
  }
  if (auto st = s_->drain(true); !st) return st;
  if (auto st = check(av_write_trailer(s_->fmt.get()), "finalizar arquivo"); !st) return st;
  if (auto st = check(avio_closep(&s_->fmt->pb), "fechar arquivo"); !st) return st;
  s_->finished = true;
  return pravelin::ok();
}

}  // namespace pagereel
