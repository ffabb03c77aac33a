/*
 * Exercises number parsing, argument parsing and frame reading through clipforge's own functions,
 * with no file or child process. The number cases run through one table, the argument cases pass
 * hand-counted argv arrays, and the frame case feeds bytes through a pipe.
 */
#include "args.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace {

using clipforge::parse_args;
using clipforge::parse_positive;

TEST(ParsePositive, AcceptsAndRefuses) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"1920", 1920},
      {"+1920", 1920},
      {"1", 1},
      {"2147483647", 2147483647},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"-0", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"++1", std::nullopt},
      {"2147483648", std::nullopt},               // beyond a 32-bit time scale
      {"99999999999999999999999", std::nullopt},  // beyond 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_positive(c.text), c.expected) << "input: '" << c.text << "'";
  }
}

TEST(ParseArgs, NeedsFourValidArguments) {
  const char* three[] = {"clipforge", "1920", "1080", "30"};
  EXPECT_FALSE(parse_args(4, three));

  const char* zero_width[] = {"clipforge", "0", "1080", "30", "out.mov"};
  EXPECT_FALSE(parse_args(5, zero_width));

  // A leading plus and a surplus sixth argument must both leave the result as if neither were
  // there.
  const char* extra[] = {"clipforge", "+1920", "1080", "30", "out.mov", "ignored"};
  auto options = parse_args(6, extra);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->width, 1920);
  EXPECT_EQ(options->height, 1080);
  EXPECT_EQ(options->fps, 30);
  EXPECT_EQ(options->output, "out.mov");
  EXPECT_EQ(clipforge::frame_bytes(*options), 1920ull * 1080 * 4);
}

TEST(ReadFrame, ReadsWholeFramesAcrossShortWritesAndDropsTheRemainder) {
  std::array<int, 2> fds{};
  ASSERT_EQ(pipe(fds.data()), 0);
  // 2.5 frames of 8 bytes, written in uneven pieces.
  const std::vector<std::uint8_t> data(20, 7);
  // All 20 bytes fit in the pipe's buffer, so both writes finish before anything reads. The first
  // 8-byte frame needs bytes from both.
  ASSERT_EQ(write(fds[1], data.data(), 3), 3);
  ASSERT_EQ(write(fds[1], data.data() + 3, 17), 17);
  // Closing the write end lets the reader see the end after 8 + 8 + 4 bytes; otherwise it would
  // wait for the missing 4.
  close(fds[1]);

  std::vector<std::uint8_t> frame(8);
  int frames = 0;
  while (clipforge::read_frame(fds[0], frame)) {
    ++frames;
  }
  close(fds[0]);
  EXPECT_EQ(frames, 2);
}

}  // namespace
