/*
 * Answers update queries from a folder of archives. feed_answer() scans the folder, keeps the
 * highest version that fits the caller's target and architecture and has a signature file beside
 * it, and builds the JSON from that one. published_file() finds a requested name by comparing it
 * with the folder's entries instead of joining it to a path. Both depend on parse_archive_name(),
 * so an archive whose name does not parse is neither offered nor found. Nothing is cached, and
 * each scan sees the folder as it is.
 */
#include "updates.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/files.hpp"
#include "common/version.hpp"

namespace acervo {

namespace fs = std::filesystem;
using pravelin::updater::compare;
using pravelin::updater::parse_version;

namespace {

// "pravelin-{version}-{target}-{arch}.tar.gz": the version may hold "-", the target and the
// architecture may not, so the last two dashes separate them.
struct ArchiveName {
  std::string version;
  std::string target;
  std::string arch;
};

bool all_of(std::string_view text, bool (*allowed)(char)) {
  // Empty text is refused, so "pravelin--linux-x86_64.tar.gz", which has no version, does not
  // parse.
  return !text.empty() && std::all_of(text.begin(), text.end(), allowed);
}

bool lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::optional<ArchiveName> parse_archive_name(std::string_view name) {
  constexpr std::string_view prefix = "pravelin-";
  constexpr std::string_view suffix = ".tar.gz";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) {
    return std::nullopt;
  }
  // The prefix ends in "-" and the suffix starts with ".", so the two cannot overlap in a name
  // that passed the test, and the subtraction cannot wrap.
  std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Splits from the right: "1.0.0-rc1-linux-x86_64" gives the architecture "x86_64", then the
  // target "linux", and leaves "1.0.0-rc1" as the version.
  const auto last = middle.rfind('-');
  if (last == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view arch = middle.substr(last + 1);
  middle = middle.substr(0, last);
  const auto second = middle.rfind('-');
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view target = middle.substr(second + 1);
  const std::string_view version = middle.substr(0, second);
  const bool ok = all_of(version,
                         [](char c) {
                           return lower_or_digit(c) || (c >= 'A' && c <= 'Z') || c == '.' ||
                                  c == '+' || c == '-';
                         }) &&
                  all_of(target, lower_or_digit) &&
                  all_of(arch, [](char c) { return lower_or_digit(c) || c == '_'; });
  if (!ok) {
    return std::nullopt;
  }
  return ArchiveName{std::string(version), std::string(target), std::string(arch)};
}

// The file's bytes; an unreadable file reads as nothing.
std::string slurp(const fs::path& path) {
  auto content = pravelin::read_file(path);
  return content ? *content : std::string();
}

std::string base64(const std::string& bytes) {
  // EVP_EncodeBlock() also writes a terminating NUL, hence the extra byte. It returns the length
  // without it, so the resize cuts it off: 4 input bytes get 9 bytes of room and yield 8
  // characters.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string iso_time(fs::file_time_type when) {
  const auto system = std::chrono::file_clock::to_sys(when);
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

std::optional<std::string> feed_answer(const fs::path& dir, const std::string& target,
                                       const std::string& arch, const std::string& current,
                                       const std::string& base_url) {
  const auto running = parse_version(current);
  if (!running) {
    return std::nullopt;
  }
  std::error_code ec;
  std::optional<pravelin::updater::Version> best_version;
  fs::path best;
  std::string best_text;
  // With a missing folder ec is set and the loop has nothing to visit, which ends as "no update".
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const auto parsed = entry.is_regular_file(ec) ? parse_archive_name(name) : std::nullopt;
    if (!parsed || parsed->target != target || parsed->arch != arch ||
        !fs::is_regular_file(entry.path().string() + ".minisig", ec)) {
      continue;
    }
    const auto version = parse_version(parsed->version);
    // An equal version does not replace the one already held.
    if (version && (!best_version || std::is_gt(compare(*version, *best_version)))) {
      best_version = version;
      best = entry.path();
      // Keeps the version as spelled in the file name, because the notes file is looked up by that
      // spelling.
      best_text = parsed->version;
    }
  }
  // The caller's own version is not offered again, only a higher one.
  if (!best_version || std::is_lteq(compare(*best_version, *running))) {
    return std::nullopt;
  }
  const fs::path notes = dir / ("pravelin-" + best_text + ".notes");
  nlohmann::json answer = {
      {"version", best_text},
      {"notes", fs::is_regular_file(notes, ec) ? slurp(notes) : ""},
      {"pub_date", iso_time(fs::last_write_time(best, ec))},
      {"url", base_url + "/atualizacao/arquivos/" + best.filename().string()},
      {"signature", base64(slurp(best.string() + ".minisig"))},
  };
  // The shell downloads no more than this.
  if (const auto size = fs::file_size(best, ec); !ec) {
    answer["size"] = size;
  }
  return answer.dump();
}

std::optional<fs::path> published_file(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    // An entry's filename has no directory part, so a name containing a slash matches nothing.
    if (entry.path().filename() == name && entry.is_regular_file(ec)) {
      const std::string file = entry.path().filename().string();
      // Drops the 8 characters of ".minisig" so that a signature passes the same name check as its
      // archive. A ".notes" file fails that check and is not handed out.
      const std::string archive =
          file.ends_with(".minisig") ? file.substr(0, file.size() - 8) : file;
      if (parse_archive_name(archive)) {
        return entry.path();
      }
    }
  }
  return std::nullopt;
}

}  // namespace acervo
