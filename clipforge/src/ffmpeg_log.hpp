// FFmpeg explains most of its failures only in its log (an encoder that refuses a size says
// why there, and returns a bare EINVAL). The log is kept here instead of being printed, so
// that the one failure message on standard error can carry the library's own reason.
#pragma once

#include <string>

namespace clipforge {

// Routes FFmpeg's log here; nothing of it reaches standard error.
void keep_ffmpeg_errors();

// Forgets what was kept, before a step whose failure should be explained.
void clear_ffmpeg_error();

// The first error FFmpeg logged since the last clear, without its trailing line break;
// empty when there was none.
std::string first_ffmpeg_error();

// The reason for a failure: FFmpeg's own logged error, or else the text of `ret`.
std::string ffmpeg_reason(int ret);

}  // namespace clipforge
