// Owners for FFmpeg objects and the one error check for its return codes.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pravelin {

struct AvFrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct AvPacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct AvCodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct AvFormatInputClose {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// Closes the file the muxer writes to (when it opened one) and frees the muxer.
struct AvFormatOutputFree {
  void operator()(AVFormatContext* context) const;
};
struct SwsContextFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct AvBufferPoolFree {
  void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
};

using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFree>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFree>;
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextFree>;
using AvFormatInputPtr = std::unique_ptr<AVFormatContext, AvFormatInputClose>;
using AvFormatOutputPtr = std::unique_ptr<AVFormatContext, AvFormatOutputFree>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextFree>;
using AvBufferPoolPtr = std::unique_ptr<AVBufferPool, AvBufferPoolFree>;

// FFmpeg's text for an error code.
std::string av_error_text(int ret);

// A negative `ret` becomes Failure "what: <FFmpeg's text>"; anything else is ok.
Status check(int ret, std::string_view what);

}  // namespace pravelin
