// Semantic versions ("1.2.3", "1.2.3-beta.2+build.5") and their order, shared
// by the shell's updater and acervo, which serves the update feed.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pravelin::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; build metadata is dropped
};

// Nothing when `text` is not MAJOR.MINOR.PATCH with optional "-pre" and "+build"
// (a leading "v" is accepted, leading zeros in numbers are not).
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers first; a pre-release sorts before its release; numeric
// identifiers compare as numbers and before alphanumeric ones.
std::strong_ordering compare(const Version& a, const Version& b);

// True when `offered` is a valid version strictly newer than `running`.
bool is_newer(std::string_view offered, std::string_view running);

}  // namespace pravelin::updater
