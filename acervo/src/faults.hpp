// Faults a real server has, on demand. Tests write a small JSON file (by
// default <library>/faults.json) and the service reads it on every request:
//
//   {"manifest": "error-page" | "garbage" | "missing-field" | "zero-size" | "negative-size" |
//                 "quarter-size",
//    "models":     {"<id>":   "corrupt" | "truncate" | "error-page" | "slow"},
//    "wallpapers": {"<name>": "corrupt" | "truncate" | "error-page" | "slow"},
//    "slow_ms": 20}
//
// The manifest faults answer 500 with an HTML page, answer 200 with a body
// that is not JSON, leave "sha256" out, or announce every size as 0, -1 or a quarter of the real
// one. "corrupt" flips bytes but keeps the length, "truncate" announces the full length and hangs
// up halfway, "error-page" answers 500 with an HTML page, "slow" pauses slow_ms after every 64 KiB.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace acervo {

struct Faults {
  std::string manifest;
  std::map<std::string, std::string> models;
  std::map<std::string, std::string> wallpapers;
  int slow_ms = 20;

  // A missing or unreadable file means no faults; a malformed one is reported
  // on standard error and also means none.
  static Faults load(const std::filesystem::path& path);
};

}  // namespace acervo
