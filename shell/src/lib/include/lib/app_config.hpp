// The application's embedded configuration: identity, the two windows and
// where their pages come from.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pravelin {

inline constexpr const char* kProductName = "Pravelin";
inline constexpr const char* kAppVersion = "0.1.8";
inline constexpr const char* kAppId = "app.pravelin.Pravelin";
inline constexpr const char* kDefaultDevUrl = "http://localhost:1420/";
// The local model service (acervo) on loopback; kDefaultApiBase is its address.
inline constexpr const char* kDefaultApiHost = "127.0.0.1";
inline constexpr int kDefaultApiPort = 47180;
inline constexpr const char* kDefaultApiBase = "http://127.0.0.1:47180";
inline constexpr const char* kEmbeddedOrigin = "app://localhost/";

struct WindowConfig {
  std::string label;
  std::string page;  // relative to the interface's origin
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<std::pair<int, int>> min_size;
  bool visible = true;
  bool centered = false;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool native_file_drop = true;
};

struct AppConfig {
  std::string product_name = kProductName;
  std::string version = kAppVersion;
  std::string app_id = kAppId;
  // Empty: pages come from the embedded interface on app://localhost/.
  // Otherwise the development server's address (the main window's page).
  std::string dev_url;
  std::string api_base = kDefaultApiBase;
  bool api_base_from_user = false;  // set by the environment, never replaced
  std::chrono::milliseconds fallback_delay{12'000};
  std::vector<WindowConfig> windows;  // in creation order
};

// Reads the settings that the environment may change:
//   PRAVELIN_DEV_URL   load the interface from this address instead of the embedded copy
//   PRAVELIN_DEV=1     the same with the default development server (port 1420)
//   PRAVELIN_API_BASE  the model service's base address
//   PRAVELIN_FALLBACK_MS  the splash fallback's delay (tests shorten it)
// `getenv` is injectable for tests.
AppConfig build_app_config(const char* (*getenv_fn)(const char*));

// A headless run has no splash to show: its page starts at once, in a main
// window shown from the start (a page that is not shown does not lay itself out,
// and the scene waits for its size).
void use_headless_windows(AppConfig& config);

// The address a window loads: its page on the embedded origin, or resolved
// against the development address (the main page is the address itself).
std::string page_url(const AppConfig& config, const WindowConfig& window);

}  // namespace pravelin
