#include "encoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <thread>

namespace clipforge {
namespace {

std::string describe(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

// Row alignment of the converted frames, enough for every SIMD path.
constexpr int kAlign = 64;

int worker_threads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

}  // namespace

Encoder::Encoder(int width, int height, int fps) : width_(width), height_(height), fps_(fps) {}

Encoder::~Encoder() {
  av_frame_free(&frame_);
  av_frame_free(&source_);
  av_packet_free(&packet_);
  sws_freeContext(sws_);
  avcodec_free_context(&codec_);
  av_buffer_pool_uninit(&pool_);  // the last buffer still out frees it
  if (format_ != nullptr) {
    if (file_open_) {
      avio_closep(&format_->pb);
    }
    avformat_free_context(format_);
  }
}

Failure Encoder::open(const std::string& path) {
  // The QuickTime muxer whatever the file name says.
  int ret = avformat_alloc_output_context2(&format_, nullptr, "mov", path.c_str());
  if (ret < 0) {
    return "não foi possível criar o arquivo: " + describe(ret);
  }
  // "file:" keeps a name such as "http://..." or "pipe:1" a plain file name.
  ret = avio_open(&format_->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
  if (ret < 0) {
    return "não foi possível criar o arquivo: " + describe(ret);
  }
  file_open_ = true;

  const AVCodec* prores = avcodec_find_encoder_by_name("prores_ks");
  stream_ = avformat_new_stream(format_, nullptr);
  codec_ = prores != nullptr ? avcodec_alloc_context3(prores) : nullptr;
  if (prores == nullptr || stream_ == nullptr || codec_ == nullptr) {
    return std::string("o writer recusou a trilha de vídeo");
  }
  codec_->width = width_;
  codec_->height = height_;
  codec_->time_base = AVRational{1, fps_};
  codec_->framerate = AVRational{fps_, 1};
  codec_->pix_fmt = AV_PIX_FMT_YUVA444P10LE;
  codec_->profile = 4;  // 4444
  codec_->color_primaries = AVCOL_PRI_BT709;
  codec_->color_trc = AVCOL_TRC_BT709;
  codec_->colorspace = AVCOL_SPC_BT709;
  codec_->color_range = AVCOL_RANGE_MPEG;
  codec_->thread_count = worker_threads();
  av_opt_set(codec_->priv_data, "alpha_bits", "16", 0);
  av_opt_set(codec_->priv_data, "vendor", "apl0", 0);
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  stream_->time_base = codec_->time_base;
  if (avcodec_open2(codec_, prores, nullptr) < 0 ||
      avcodec_parameters_from_context(stream_->codecpar, codec_) < 0) {
    return std::string("o writer recusou a trilha de vídeo");
  }

  // The movie's time scale is the frame rate, so frame i sits at value i.
  AVDictionary* muxer_options = nullptr;
  av_dict_set_int(&muxer_options, "video_track_timescale", fps_, 0);
  ret = avformat_write_header(format_, &muxer_options);
  av_dict_free(&muxer_options);
  if (ret < 0) {
    return "falha ao iniciar: " + describe(ret);
  }
  header_written_ = true;

  // RGBA (straight alpha) -> Y'CbCrA 4:4:4 10-bit, BT.709 limited range.
  sws_ = sws_alloc_context();
  packet_ = av_packet_alloc();
  source_ = av_frame_alloc();
  if (sws_ == nullptr || packet_ == nullptr || source_ == nullptr) {
    return std::string("pool de buffers indisponível");
  }
  av_opt_set_int(sws_, "srcw", width_, 0);
  av_opt_set_int(sws_, "srch", height_, 0);
  av_opt_set_int(sws_, "src_format", AV_PIX_FMT_RGBA, 0);
  av_opt_set_int(sws_, "dstw", width_, 0);
  av_opt_set_int(sws_, "dsth", height_, 0);
  av_opt_set_int(sws_, "dst_format", AV_PIX_FMT_YUVA444P10LE, 0);
  av_opt_set_int(sws_, "sws_flags", SWS_POINT, 0);
  // The encoder's frame threads already keep every core busy; a converter
  // with as many threads only contends with them (measured: 1080p, 8 cores,
  // 5.6 s with 1-2 converter threads against 7.2 s with 8).
  av_opt_set_int(sws_, "threads", std::max(1, worker_threads() / 4), 0);
  if (sws_init_context(sws_, nullptr, nullptr) < 0) {
    return std::string("pool de buffers indisponível");
  }
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(sws_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

  source_->format = AV_PIX_FMT_RGBA;
  source_->width = width_;
  source_->height = height_;

  frame_ = av_frame_alloc();
  frame_buffer_size_ = av_image_get_buffer_size(codec_->pix_fmt, width_, height_, kAlign);
  if (frame_ == nullptr || frame_buffer_size_ < 0) {
    return std::string("pool de buffers indisponível");
  }
  pool_ =
      av_buffer_pool_init(static_cast<std::size_t>(frame_buffer_size_) + kAlign, av_buffer_alloc);
  if (pool_ == nullptr) {
    return std::string("pool de buffers indisponível");
  }
  return std::nullopt;
}

int Encoder::take_buffer(AVFrame* frame) {
  frame->buf[0] = av_buffer_pool_get(pool_);
  if (frame->buf[0] == nullptr) {
    return AVERROR(ENOMEM);
  }
  frame->format = codec_->pix_fmt;
  frame->width = width_;
  frame->height = height_;
  // The ProRes frame header carries the colour description from the frame.
  frame->color_primaries = codec_->color_primaries;
  frame->color_trc = codec_->color_trc;
  frame->colorspace = codec_->colorspace;
  frame->color_range = codec_->color_range;
  const int ret = av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data,
                                       codec_->pix_fmt, width_, height_, kAlign);
  frame->extended_data = frame->data;
  return ret;
}

Failure Encoder::write(std::span<const std::uint8_t> rgba, std::int64_t index) {
  // The encoder keeps its own reference to each frame it was sent; this one
  // takes a free buffer from the pool.
  AVFrame* frame = frame_;
  av_frame_unref(frame);
  if (take_buffer(frame) < 0) {
    return "não foi possível alocar o buffer do quadro " + std::to_string(index);
  }
  source_->data[0] = const_cast<std::uint8_t*>(rgba.data());
  source_->linesize[0] = width_ * 4;
  int ret = sws_scale_frame(sws_, frame, source_);
  source_->data[0] = nullptr;
  if (ret < 0) {
    return "falha ao gravar o quadro " + std::to_string(index) + ": " + describe(ret);
  }
  frame->pts = index;

  // The encoder refuses input only while its output is waiting: drain, retry.
  while ((ret = avcodec_send_frame(codec_, frame)) == AVERROR(EAGAIN)) {
    if (Failure f = drain(false, index)) {
      return f;
    }
  }
  if (ret < 0) {
    return "falha ao gravar o quadro " + std::to_string(index) + ": " + describe(ret);
  }
  return drain(false, index);
}

Failure Encoder::drain(bool flushing, std::int64_t index) {
  for (;;) {
    int ret = avcodec_receive_packet(codec_, packet_);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
      return std::nullopt;
    }
    if (ret >= 0) {
      // Every frame lasts 1 / fps; without it the muxer guesses the last
      // sample's duration, which comes out 0 at 1000 fps and above.
      if (packet_->duration == 0) {
        packet_->duration = 1;
      }
      av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      ret = av_interleaved_write_frame(format_, packet_);
    }
    if (ret < 0) {
      if (flushing) {
        return "falha ao finalizar: " + describe(ret);
      }
      return "falha ao gravar o quadro " + std::to_string(index) + ": " + describe(ret);
    }
  }
}

Failure Encoder::finish() {
  int ret = avcodec_send_frame(codec_, nullptr);
  if (ret < 0) {
    return "falha ao finalizar: " + describe(ret);
  }
  if (Failure f = drain(true, 0)) {
    return f;
  }
  ret = av_write_trailer(format_);
  if (ret < 0) {
    return "falha ao finalizar: " + describe(ret);
  }
  ret = avio_closep(&format_->pb);
  file_open_ = false;
  if (ret < 0) {
    return "falha ao finalizar: " + describe(ret);
  }
  return std::nullopt;
}

}  // namespace clipforge
