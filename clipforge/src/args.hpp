// Command-line parsing and exact-size frame reading for clipforge.
// Kept free of FFmpeg so it can be tested on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace clipforge {

inline constexpr std::string_view kUsage = "uso: clipforge <largura> <altura> <fps> <saida.mov>";

struct Options {
  int width = 0;
  int height = 0;
  int fps = 0;
  std::string output;
};

// A decimal integer with an optional leading sign, at least 1 and at most
// INT32_MAX (FFmpeg keeps sizes and time bases in int). Anything else is nullopt.
std::optional<int> parse_positive(std::string_view text);

// nullopt means "print the usage and exit with status 2". Arguments after the
// fourth are ignored.
std::optional<Options> parse_args(int argc, const char* const* argv);

// Bytes in one RGBA frame.
std::uint64_t frame_bytes(const Options& options);

// Reads until `out` is full. Returns false on end of file, an empty read or a
// read error before the frame is complete: there are no more frames then.
bool read_frame(int fd, std::span<std::uint8_t> out);

}  // namespace clipforge
