/*
 * Parses semantic versions and orders them, to tell whether an offered version is newer than the
 * running one. parse_version peels off a leading v, the build metadata and the pre-release
 * identifiers, and needs exactly three numbers to remain. is_newer answers false when either text
 * does not parse.
 */
#include "common/version.hpp"

#include <algorithm>

#include "common/parse.hpp"

namespace pravelin::updater {

namespace {

bool is_numeric(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number without leading zeros ("0" itself is fine).
std::optional<std::uint64_t> number(std::string_view s) {
  if (!is_numeric(s) || (s.size() > 1 && s.front() == '0')) {
    return std::nullopt;
  }
  return parse_unsigned(s);
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and empty text gives one empty part. Callers
// catch stray dots by checking each part.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) {
      return parts;
    }
    s.remove_prefix(at + 1);
  }
}

bool valid_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') {
    text.remove_prefix(1);
  }
  // The plus is cut before the dash is looked for, because metadata may hold a dash: 1.2.3+a-b has
  // no pre-release. Metadata is checked and then dropped, so it has no effect on order.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto id : split(text.substr(plus + 1), '.')) {
      if (!valid_identifier(id)) {
        return std::nullopt;
      }
    }
    text = text.substr(0, plus);
  }
  Version v;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto id : split(text.substr(dash + 1), '.')) {
      // Refuses numeric identifiers with leading zeros or past 64 bits, such as rc.01. compare
      // relies on this when it dereferences parse_unsigned.
      if (!valid_identifier(id) || (is_numeric(id) && !number(id))) {
        return std::nullopt;
      }
      v.pre.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) {
    return std::nullopt;
  }
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) {
    return std::nullopt;
  }
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; std::is_neq(c)) return c;
  if (auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
  if (auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
  if (a.pre.empty() || b.pre.empty()) {
    // The sides are swapped: 1.0.0 against 1.0.0-rc.1 compares 2 with 0 and gives greater.
    return b.pre.size() <=> a.pre.size();  // the release (no identifiers) is higher
  }
  const auto n = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& x = a.pre[i];
    const std::string& y = b.pre[i];
    const bool x_num = is_numeric(x);
    const bool y_num = is_numeric(y);
    if (x_num && y_num) {
      if (auto c = *parse_unsigned(x) <=> *parse_unsigned(y); std::is_neq(c)) return c;
    } else if (x_num != y_num) {
      return x_num ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; std::is_neq(c)) {
      return c;
    }
  }
  // The shared identifiers are equal, so the longer list is higher: alpha.1 is above alpha.
  return a.pre.size() <=> b.pre.size();
}

bool is_newer(std::string_view offered, std::string_view running) {
  const auto a = parse_version(offered);
  const auto b = parse_version(running);
  return a && b && compare(*a, *b) == std::strong_ordering::greater;
}

}  // namespace pravelin::updater
