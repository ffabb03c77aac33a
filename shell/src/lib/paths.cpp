#include "lib/paths.hpp"

#include <array>
#include <utility>

namespace pravelin::paths {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool path_within(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator of the root ("/home/ana/") shows up as an empty component.
    if (r->empty()) {
      continue;
    }
    if (p == path.end() || *p != *r) {
      return false;
    }
  }
  return true;
}

std::optional<std::filesystem::path> resolve_inside(std::string_view decoded_path,
                                                    std::string_view home) {
  if (home.empty() || holds_nul(decoded_path)) {
    return std::nullopt;
  }
  const std::filesystem::path raw(decoded_path);
  if (!raw.is_absolute()) {
    return std::nullopt;
  }
  std::error_code ec;
  const auto resolved = std::filesystem::canonical(raw, ec);
  if (ec) {
    return std::nullopt;
  }
  // HOME itself may be reached through a symbolic link (/home -> /usr/home).
  auto home_resolved = std::filesystem::canonical(std::filesystem::path(home), ec);
  if (ec) {
    home_resolved = std::filesystem::path(home).lexically_normal();
  }
  if (!path_within(resolved, home_resolved)) {
    return std::nullopt;
  }
  return resolved;
}

std::string command_from_ipc_path(std::string_view url_path) {
  if (!url_path.empty() && url_path.front() == '/') {
    url_path.remove_prefix(1);
  }
  return percent_decode(url_path);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::string content_type_for(std::string_view file_name) {
  static const std::array<std::pair<std::string_view, std::string_view>, 24> types{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"ico", "image/x-icon"},
      {"wasm", "application/wasm"},
      {"glb", "model/gltf-binary"},
      {"gltf", "model/gltf+json"},
      {"hdr", "application/octet-stream"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"mov", "video/quicktime"},
      {"txt", "text/plain; charset=utf-8"},
  }};
  const auto slash = file_name.find_last_of('/');
  if (slash != std::string_view::npos) {
    file_name.remove_prefix(slash + 1);
  }
  const auto dot = file_name.find_last_of('.');
  if (dot == std::string_view::npos) {
    return "application/octet-stream";
  }
  const std::string ext = ascii_lower(file_name.substr(dot + 1));
  for (const auto& [known, type] : types) {
    if (known == ext) {
      return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::filesystem::path dialog_start_folder(const std::filesystem::path& proposed,
                                          const std::filesystem::path& last_chosen,
                                          const std::filesystem::path& home) {
  for (const auto* folder : {&proposed, &last_chosen}) {
    std::error_code ec;
    if (folder->is_absolute() && std::filesystem::is_directory(*folder, ec)) {
      return *folder;
    }
  }
  return home;
}

}  // namespace pravelin::paths
