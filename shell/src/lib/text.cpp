#include "lib/text.hpp"

#include <cstdint>

#include "lib/paths.hpp"

namespace pravelin {

namespace {

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string percent_decode_bytes(std::string_view text) {
  // One decoder for every scheme; it keeps bytes as they are, NUL included.
  return paths::percent_decode(text);
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kWhitespace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = p[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Expected length and the allowed range of the second byte, which rules
    // out overlong forms, surrogates and code points above U+10FFFF.
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) {
        lo = 0xA0;
      }
      if (b == 0xED) {
        hi = 0x9F;
      }
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) {
        lo = 0x90;
      }
      if (b == 0xF4) {
        hi = 0x8F;
      }
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t good = 1;
    if (i + 1 < n && p[i + 1] >= lo && p[i + 1] <= hi) {
      good = 2;
      while (good < len && i + good < n && is_continuation(p[i + good])) {
        ++good;
      }
    }
    if (good == len) {
      out.append(bytes.substr(i, len));
    } else {
      out += kReplacement;
    }
    i += good;
  }
  return out;
}

}  // namespace pravelin
