#include "lib/app_config.hpp"

#include <glib.h>

#include <charconv>
#include <cstring>

#include "common/gobject.hpp"

namespace pravelin {

AppConfig build_app_config(const char* (*getenv_fn)(const char*)) {
  AppConfig config;

  WindowConfig splash;
  splash.label = "splash";
  splash.page = "splash.html";
  splash.title = kProductName;
  splash.width = 560;
  splash.height = 340;
  splash.visible = true;
  splash.centered = true;
  splash.resizable = false;
  splash.decorations = false;
  splash.transparent = true;
  splash.always_on_top = true;
  splash.skip_taskbar = true;

  WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = kProductName;
  main.width = 1440;
  main.height = 940;
  main.min_size = std::pair{1100, 700};
  main.visible = false;
  // File drops reach the page as ordinary drag-and-drop events.
  main.native_file_drop = false;

  config.windows = {splash, main};

  if (const char* url = getenv_fn("PRAVELIN_DEV_URL"); url != nullptr && *url != '\0') {
    config.dev_url = url;
  } else if (const char* dev = getenv_fn("PRAVELIN_DEV");
             dev != nullptr && *dev != '\0' && std::strcmp(dev, "0") != 0) {
    config.dev_url = kDefaultDevUrl;
  }
  if (const char* api = getenv_fn("PRAVELIN_API_BASE"); api != nullptr && *api != '\0') {
    config.api_base = api;
    config.api_base_from_user = true;
    while (config.api_base.size() > 1 && config.api_base.back() == '/') {
      config.api_base.pop_back();
    }
  }
  if (const char* ms = getenv_fn("PRAVELIN_FALLBACK_MS"); ms != nullptr) {
    unsigned value = 0;
    const char* end = ms + std::strlen(ms);
    auto [ptr, ec] = std::from_chars(ms, end, value);
    if (ec == std::errc() && ptr == end) {
      config.fallback_delay = std::chrono::milliseconds(value);
    }
  }
  return config;
}

void use_headless_windows(AppConfig& config) {
  std::erase_if(config.windows, [](const WindowConfig& w) { return w.label == "splash"; });
  for (WindowConfig& w : config.windows) {
    if (w.label == "main") {
      w.visible = true;
    }
  }
}

std::string page_url(const AppConfig& config, const WindowConfig& window) {
  if (config.dev_url.empty()) {
    return std::string(kEmbeddedOrigin) + window.page;
  }
  if (window.label == "main") {
    return config.dev_url;
  }
  const GCharPtr resolved(g_uri_resolve_relative(config.dev_url.c_str(), window.page.c_str(),
                                                 G_URI_FLAGS_NONE, nullptr));
  if (!resolved) {
    return config.dev_url;
  }
  return resolved.get();
}

}  // namespace pravelin
