// The update feed served from a folder of published updates. The folder holds
//   pravelin-<version>-<target>-<arch>.tar.gz          the archive of a version tree
//   pravelin-<version>-<target>-<arch>.tar.gz.minisig  its minisign signature
//   pravelin-<version>.notes                           release notes (optional)
// and the newest signed archive for the caller's target and architecture is
// offered when it is newer than the caller's version.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace acervo {

// The feed's JSON object (version, notes, pub_date, url, signature, size), with the
// download address under `base_url` + "/atualizacao/arquivos/<name>"; nothing
// when there is no newer signed version (the route answers 204).
std::optional<std::string> feed_answer(const std::filesystem::path& dir, const std::string& target,
                                       const std::string& arch, const std::string& current,
                                       const std::string& base_url);

// A published archive's path when `name` is exactly one of the folder's
// archive or signature names; nothing otherwise.
std::optional<std::filesystem::path> published_file(const std::filesystem::path& dir,
                                                    const std::string& name);

}  // namespace acervo
