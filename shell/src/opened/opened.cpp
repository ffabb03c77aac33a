#include "opened/opened.hpp"

#include <glib.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>

#include "common/gobject.hpp"
#include "lib/text.hpp"

namespace pravelin {

namespace {

// The text after the last "." of the last path component; a leading dot
// alone (".pravelin") names a hidden file, not an extension.
std::optional<std::string_view> extension_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') {
    path.remove_suffix(1);
  }
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") {
    return std::nullopt;
  }
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return std::nullopt;
  }
  return name.substr(dot + 1);
}

bool has_project_extension(const std::string& arg) {
  const auto ext = extension_of(arg);
  return ext && (*ext == "pravelin" || *ext == "vesk3d") && arg.find('\0') == std::string::npos;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void Pending::put(std::string path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}

std::optional<std::string> Pending::take() {
  std::lock_guard lock(mutex_);
  std::optional<std::string> taken;
  taken.swap(path_);
  return taken;
}

std::optional<std::string> project_in_args(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (has_project_extension(args[i]) && is_regular_file(args[i])) {
      return args[i];
    }
  }
  return std::nullopt;
}

std::optional<std::string> project_named_in_args(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (has_project_extension(args[i])) {
      return args[i];
    }
  }
  return std::nullopt;
}

std::string absolute_from_here(const std::string& path) {
  const GCharPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
  return absolute.get();
}

std::optional<std::string> url_to_path(std::string_view url) {
  const std::string text(url);
  const GUriPtr uri(g_uri_parse(
      text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED),
      nullptr));
  if (!uri) {
    return std::nullopt;
  }
  const char* host = g_uri_get_host(uri.get());
  if (host && *host && g_ascii_strcasecmp(host, "localhost") != 0) {
    return std::nullopt;
  }
  const std::string_view path = g_uri_get_path(uri.get());
  if (path.empty() || path.front() != '/') {
    return std::nullopt;  // not hierarchical
  }
  return percent_decode(path);
}

void remember(std::string path, Pending& pending, const ShellContext& ctx) {
  pending.put(std::move(path));
  if (!ctx.emit) {
    return;
  }
  try {
    ctx.emit("file-opened", nullptr);
  } catch (...) {
    // The path waits in Pending; the page collects it on its next look.
  }
}

void from_args(const std::vector<std::string>& args, Pending& pending, const ShellContext& ctx) {
  if (auto path = project_in_args(args)) {
    remember(absolute_from_here(*path), pending, ctx);
  }
}

void from_urls(const std::vector<std::string>& urls, Pending& pending, const ShellContext& ctx) {
  for (const auto& url : urls) {
    if (auto path = url_to_path(url)) {
      remember(std::move(*path), pending, ctx);
    }
  }
}

void register_opened_commands(CommandTable& table, ShellContext&, Pending& pending) {
  table.add("pending_open", Runs::OnMain, [&pending](const Invocation&) {
    auto path = pending.take();
    // JSON text must be valid UTF-8, whatever bytes the command line carried.
    return Reply::ok(path ? Json(utf8_lossy(*path)) : Json(nullptr));
  });
}

}  // namespace pravelin
