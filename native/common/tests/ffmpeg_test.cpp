/*
 * Tests the FFmpeg helpers: check must pass codes from zero up and turn negative ones into an
 * error that names the step, and the owning pointers must release what they hold.
 */
#include "common/ffmpeg.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace pravelin {
namespace {

TEST(Check, PassesNonNegativeCodesAndNamesTheStepOfAFailure) {
  // A null text marks a code that must pass; 5 is among them because some FFmpeg calls return a
  // positive value on success.
  const std::pair<int, const char*> cases[] = {
      {0, nullptr},
      {5, nullptr},
      {AVERROR(EINVAL), "abrir o codificador: Invalid argument"},
      {AVERROR(ENOSPC), "abrir o codificador: No space left on device"},
      {AVERROR_EOF, "abrir o codificador: End of file"},
      {AVERROR_ENCODER_NOT_FOUND, "abrir o codificador: Encoder not found"},
  };
  for (const auto& [ret, text] : cases) {
    const Status status = check(ret, "abrir o codificador");
    EXPECT_EQ(status.ok(), text == nullptr) << ret;
    if (text != nullptr) {
      EXPECT_EQ(status.error(), text);
    }
  }
}

TEST(FfmpegOwners, FreeWhatTheyHoldIncludingAnUnopenedMuxer) {
  AvFramePtr frame{av_frame_alloc()};
  frame->format = AV_PIX_FMT_RGBA;
  frame->width = 16;
  frame->height = 16;
  ASSERT_TRUE(check(av_frame_get_buffer(frame.get(), 0), "quadro"));
  AvPacketPtr packet{av_packet_alloc()};
  AvCodecContextPtr codec{avcodec_alloc_context3(nullptr)};
  AVFormatContext* raw = nullptr;
  // Only allocates the muxer and opens no file, so the owner has to cope with a context that has
  // no I/O attached.
  ASSERT_TRUE(check(avformat_alloc_output_context2(&raw, nullptr, "mov", nullptr), "saída"));
  AvFormatOutputPtr output{raw};
  EXPECT_NE(output, nullptr);  // freed without a file; ASan checks the rest
}

}  // namespace
}  // namespace pravelin
