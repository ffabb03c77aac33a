#include "ffmpeg_log.hpp"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "common/ffmpeg.hpp"

namespace clipforge {
namespace {

// The encoder's frame threads log too.
std::mutex g_mutex;
std::string g_first;
// A line may arrive in pieces; the first error is complete once a piece ends the line.
bool g_complete = false;

void keep(void* /*context*/, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) {
    return;
  }
  char piece[1024];
  std::vsnprintf(piece, sizeof piece, format, args);
  const std::lock_guard lock(g_mutex);
  if (g_complete) {
    return;
  }
  g_first += piece;
  if (!g_first.empty() && g_first.back() == '\n') {
    g_complete = true;
    while (!g_first.empty() && (g_first.back() == '\n' || g_first.back() == ' ')) {
      g_first.pop_back();
    }
  }
}

}  // namespace

void keep_ffmpeg_errors() { av_log_set_callback(keep); }

void clear_ffmpeg_error() {
  const std::lock_guard lock(g_mutex);
  g_first.clear();
  g_complete = false;
}

std::string first_ffmpeg_error() {
  const std::lock_guard lock(g_mutex);
  std::string text = g_first;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::string ffmpeg_reason(int ret) {
  std::string logged = first_ffmpeg_error();
  return logged.empty() ? pravelin::av_error_text(ret) : logged;
}

}  // namespace clipforge
