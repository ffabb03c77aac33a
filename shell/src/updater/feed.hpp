// The update feed: its address and its answer, a JSON object with "version",
// "notes", "pub_date", "url" and "signature" at the top level or per platform
// under "platforms" (keys like "linux-x86_64").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pravelin::updater {

struct Update {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;  // the .minisig text, in base64 as served
};

// api_base + "/atualizacao/estavel/<target>/<arch>/<current_version>".
std::string feed_url(std::string_view api_base, std::string_view target, std::string_view arch,
                     std::string_view current_version);

// "linux-x86_64" for this build.
std::string platform_key();

// The update the answer offers when it is newer than `running`; nothing when
// it is not. A body that is not such an object, lacks a field or names a
// download address other than http(s) is an error.
Result<std::optional<Update>> parse_feed(std::string_view body, std::string_view running,
                                         std::string_view platform);

}  // namespace pravelin::updater
