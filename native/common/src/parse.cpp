/*
 * Parses unsigned decimal text strictly: the digit check turns away signs and spaces, and
 * from_chars turns away values past 64 bits, so 18446744073709551616 gives nullopt.
 */
#include "common/parse.hpp"

#include <charconv>

namespace pravelin {

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace pravelin
