#include "preview/preview.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/parse.hpp"
#include "lib/paths.hpp"
#include "lib/text.hpp"

namespace pravelin::preview {

namespace fs = std::filesystem;

namespace {

// A decimal unsigned 64-bit number with an optional leading "+", nothing else.
std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
  }
  return parse_unsigned(s);
}

// Visible ASCII (space included) and tabs: what a header value may hold to be
// read as text.
bool is_header_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b < 0x7F);
  });
}

// Exported files outside $HOME that may be served, newest last.
constexpr std::size_t kExportedKept = 16;
std::mutex g_exported_mutex;
std::deque<fs::path> g_exported;

bool is_exported(const fs::path& canonical) {
  const std::lock_guard lock(g_exported_mutex);
  return std::find(g_exported.begin(), g_exported.end(), canonical) != g_exported.end();
}

// Whole path components: `home` itself or anything below it.
bool lies_inside(const fs::path& path, const fs::path& home) {
  auto p = path.begin();
  for (const auto& h : home) {
    if (h.empty()) {
      continue;  // the trailing "" of "/home/u/"
    }
    if (p == path.end() || *p != h) {
      return false;
    }
    ++p;
  }
  return true;
}

Response respond_unchecked(std::string_view encoded_path, std::optional<std::string_view> range,
                           std::optional<std::string_view> home) {
  std::string decoded = percent_decode(encoded_path.empty() ? "/" : encoded_path);

  // An empty or relative HOME would make every path "inside" it.
  if (!home || home->empty() || home->front() != '/') {
    return error_response(403);
  }
  // A NUL byte would cut the path short when handed to the system.
  if (paths::holds_nul(decoded)) {
    return error_response(403);
  }

  std::error_code ec;
  const fs::path canonical = fs::canonical(fs::path(decoded), ec);
  if (ec) {
    return error_response(403);
  }
  const fs::path home_path(*home);
  bool inside = lies_inside(canonical, home_path.lexically_normal());
  if (!inside) {
    // HOME may itself go through a symbolic link; its canonical form counts too.
    const fs::path home_canonical = fs::canonical(home_path, ec);
    inside = !ec && lies_inside(canonical, home_canonical);
  }
  if (!inside && !is_exported(canonical)) {
    return error_response(403);
  }

  // Non-blocking so that opening a named pipe cannot wait for a writer; it
  // changes nothing for regular files.
  const int fd = ::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return error_response(404);
  }
  // Owned from here on: every answer below closes it, the served one when sent.
  Body file(fd, 0, 0);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return error_response(500);
  }
  if (S_ISDIR(st.st_mode)) {
    return error_response(500);  // opens, but cannot be read
  }
  if (!S_ISREG(st.st_mode)) {
    return error_response(404);
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);

  const std::string content_type = content_type_for(canonical.filename().native());

  std::uint64_t start = 0;
  std::uint64_t length = size;
  std::optional<ByteRange> served_range;
  const RangePlan plan = plan_range(range, size);
  if (std::holds_alternative<Unsatisfiable>(plan)) {
    Response r;
    r.status = 416;
    r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return r;
  }
  if (const auto* br = std::get_if<ByteRange>(&plan)) {
    start = br->start;
    length = br->last - br->start + 1;
    served_range = *br;
  }

  Response r;
  r.body = Body(std::move(file), start, length);

  r.headers.emplace_back("Content-Type", content_type);
  r.headers.emplace_back("Accept-Ranges", "bytes");
  r.headers.emplace_back("Access-Control-Allow-Origin", "*");
  r.headers.emplace_back("Content-Length", std::to_string(length));
  if (served_range) {
    r.headers.emplace_back("Content-Range", "bytes " + std::to_string(served_range->start) + "-" +
                                                std::to_string(served_range->last) + "/" +
                                                std::to_string(size));
    r.status = 206;
  } else {
    r.status = 200;
  }
  return r;
}

}  // namespace

Body::Body(int fd, std::uint64_t offset, std::uint64_t length)
    : fd_(new int(fd),
          [](const int* owned) {
            ::close(*owned);
            delete owned;
          }),
      offset_(offset),
      length_(length) {}

Body::Body(Body&& file, std::uint64_t offset, std::uint64_t length)
    : fd_(std::move(file.fd_)), offset_(offset), length_(length) {}

long long Body::read(std::uint8_t* out, std::size_t max) {
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(max, length_));
  if (want == 0) {
    return 0;
  }
  for (;;) {
    const ssize_t n = ::pread(*fd_, out, want, static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return -1;  // a read error, or the file ended before its announced length
    }
    offset_ += static_cast<std::uint64_t>(n);
    length_ -= static_cast<std::uint64_t>(n);
    return n;
  }
}

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

Response error_response(int status) {
  Response r;
  r.status = status;
  r.headers.emplace_back("Access-Control-Allow-Origin", "*");
  return r;
}

std::string path_of_uri(std::string_view uri) {
  std::string_view rest = uri;
  if (const auto scheme_end = rest.find(':');
      scheme_end != std::string_view::npos && rest.find_first_of("/?#") > scheme_end) {
    rest.remove_prefix(scheme_end + 1);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto authority_end = rest.find_first_of("/?#");
    rest.remove_prefix(authority_end == std::string_view::npos ? rest.size() : authority_end);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  return rest.empty() ? std::string("/") : std::string(rest);
}

std::string content_type_for(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return "application/octet-stream";
  }
  std::string ext(file_name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "webm") {
    return "video/webm";
  }
  if (ext == "mov") {
    return "video/quicktime";
  }
  if (ext == "mp4") {
    return "video/mp4";
  }
  if (ext == "png") {
    return "image/png";
  }
  return "application/octet-stream";
}

RangePlan plan_range(std::optional<std::string_view> range, std::uint64_t size) {
  if (!range || !is_header_text(*range)) {
    return WholeFile{};
  }
  std::string_view value = trim(*range);
  if (value.substr(0, 6) != "bytes=") {
    return WholeFile{};
  }
  value.remove_prefix(6);
  const auto dash = value.find('-');
  if (dash == std::string_view::npos) {
    return WholeFile{};
  }
  const auto start = parse_u64(trim(value.substr(0, dash)));
  if (!start) {
    return WholeFile{};
  }
  const auto end = parse_u64(trim(value.substr(dash + 1)));
  if (*start >= size) {
    return Unsatisfiable{};
  }
  // "bytes=200-100" is not a valid range; serve the file as if none was asked.
  if (end && *end < *start) {
    return WholeFile{};
  }
  std::uint64_t last = (end && *end <= size - 1) ? *end : size - 1;
  last = std::min(last, *start + (kMaxRangeLength - 1));
  return ByteRange{*start, last};
}

Status allow_exported(const fs::path& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec || !fs::is_regular_file(canonical, ec)) {
    return fail("arquivo exportado não encontrado: " + path.string());
  }
  const std::lock_guard lock(g_exported_mutex);
  if (std::find(g_exported.begin(), g_exported.end(), canonical) == g_exported.end()) {
    g_exported.push_back(canonical);
    if (g_exported.size() > kExportedKept) {
      g_exported.pop_front();
    }
  }
  return ok();
}

Response respond(std::string_view encoded_path, std::optional<std::string_view> range,
                 std::optional<std::string_view> home) {
  try {
    return respond_unchecked(encoded_path, range, home);
  } catch (...) {
    // Out of memory, or a path the library refused.
    return error_response(500);
  }
}

Response respond_to_uri(std::string_view uri, std::optional<std::string_view> range) {
  const char* home = std::getenv("HOME");
  return respond(path_of_uri(uri), range,
                 home ? std::optional<std::string_view>(home) : std::nullopt);
}

}  // namespace pravelin::preview
