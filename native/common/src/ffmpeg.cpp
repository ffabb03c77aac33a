/*
 * Closes and frees output muxers, and turns negative FFmpeg codes into readable failures.
 */
#include "common/ffmpeg.hpp"

extern "C" {
#include <libavutil/error.h>
}

namespace pravelin {

void AvFormatOutputFree::operator()(AVFormatContext* context) const {
  // avformat_free_context leaves pb open, so it is closed first; AVFMT_NOFILE formats have no file
  // here.
  if (context->pb != nullptr && (context->oformat->flags & AVFMT_NOFILE) == 0) {
    avio_closep(&context->pb);
  }
  avformat_free_context(context);
}

std::string av_error_text(int ret) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(ret, text, sizeof text);
  return text;
}

Status check(int ret, std::string_view what) {
  if (ret >= 0) return ok();
  return fail(std::string(what) + ": " + av_error_text(ret));
}

}  // namespace pravelin
