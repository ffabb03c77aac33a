#include "args.hpp"

#include <unistd.h>

#include <cerrno>
#include <limits>

#include "common/parse.hpp"

namespace clipforge {

std::optional<int> parse_positive(std::string_view text) {
  // A leading "+" is allowed ("+30"); a "-" is never a positive number.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  const auto value = pravelin::parse_unsigned(text);
  if (!value || *value < 1 ||
      *value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

std::optional<Options> parse_args(int argc, const char* const* argv) {
  if (argc < 5) {
    return std::nullopt;
  }
  auto width = parse_positive(argv[1]);
  auto height = parse_positive(argv[2]);
  auto fps = parse_positive(argv[3]);
  if (!width || !height || !fps) {
    return std::nullopt;
  }
  // Both sizes are below 2^31, so a frame's byte count always fits 64 bits;
  // sizes the encoder cannot handle fail later, when it is opened.
  return Options{*width, *height, *fps, argv[4]};
}

std::uint64_t frame_bytes(const Options& options) {
  return static_cast<std::uint64_t>(options.width) * static_cast<std::uint64_t>(options.height) * 4;
}

bool read_frame(int fd, std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::read(fd, out.data() + filled, out.size() - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace clipforge
