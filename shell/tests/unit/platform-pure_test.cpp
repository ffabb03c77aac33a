// The shell's pure helpers: percent-decoding, home-folder scope checks, ipc
// names, content types, configuration from the environment, and the splash
// hand-over with a fake window layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "common/testing/temp_dir.hpp"
#include "lib/app_config.hpp"
#include "lib/paths.hpp"
#include "lib/text.hpp"
#include "lib/windows.hpp"

namespace pravelin {
namespace {

namespace fs = std::filesystem;

TEST(Paths, DialogStartFolder) {
  const testing::TempDir dir;
  const fs::path home = dir.path() / "home";
  const fs::path last = dir.path() / "last";
  fs::create_directories(home);
  fs::create_directories(last);
  // Each row gives the caller's proposal, the last folder chosen and the result. A candidate must
  // be absolute and exist; when neither qualifies, home is the answer.
  const struct {
    fs::path proposed, last;
    fs::path expected;
  } cases[] = {
      {dir.path(), last, dir.path()},                     // the caller's folder first
      {"", last, last},                                   // else the last one chosen
      {"relative/folder", last, last},                    // a relative proposal is no folder
      {dir.path() / "gone", dir.path() / "gone2", home},  // folders that are gone fall back
      {"", "", home},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths::dialog_start_folder(c.proposed, c.last, home), c.expected)
        << c.proposed << " / " << c.last;
  }
}

TEST(Paths, PercentDecode) {
  // In "%%41" the first "%" is followed by "%4", which is not a hex pair, so it stays and decoding
  // goes on at "%41", giving "%A". The expected value for "%00x" needs an explicit length of 2,
  // since a plain literal would end at its NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"/a%20b", "/a b"}, {"/%C3%A7%c3%a3o", "/\xC3\xA7\xC3\xA3o"},  // either case of hex digits
      {"100%", "100%"},                                              // "%" at the end
      {"%2", "%2"},                                                  // one digit only
      {"%zz%4", "%zz%4"},                                            // not hex
      {"%%41", "%A"},     {"%00x", std::string("\0x", 2)},          {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(paths::percent_decode(in), out) << in;
  // The literal is split because "b" is itself a hex digit: written together, "\xFFb" would be
  // read as one longer escape.
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
}

// The leading slash is dropped and the rest is decoded, so "%3A" becomes ":" and "%7C" becomes
// "|". An empty path gives an empty name, not an error.
TEST(Paths, IpcCommandNames) {
  EXPECT_EQ(paths::command_from_ipc_path("/prores_frame"), "prores_frame");
  EXPECT_EQ(paths::command_from_ipc_path("/plugin%3Afs%7Cread_file"), "plugin:fs|read_file");
  EXPECT_EQ(paths::command_from_ipc_path("/modelo%3Aprogresso"), "modelo:progresso");
  EXPECT_EQ(paths::command_from_ipc_path(""), "");
}

// The extension is matched without regard to case and taken from the last component only: the dot
// in "a.b/semextensao" belongs to the folder, so that name falls back to the generic type.
TEST(Paths, ContentTypes) {
  EXPECT_EQ(paths::content_type_for("/a/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(paths::content_type_for("assets/x.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(paths::content_type_for("w.WebP"), "image/webp");
  EXPECT_EQ(paths::content_type_for("m.glb"), "model/gltf-binary");
  EXPECT_EQ(paths::content_type_for("a.b/semextensao"), "application/octet-stream");
  EXPECT_EQ(paths::content_type_for("x.unknown"), "application/octet-stream");
}

// A plain text prefix is not enough: "/home/anabel/x" begins with "/home/ana" but lies in another
// folder. The base counts as inside itself, and a trailing slash on it changes nothing.
TEST(Paths, WithinComparesWholeComponents) {
  EXPECT_TRUE(paths::path_within("/home/ana", "/home/ana"));
  EXPECT_TRUE(paths::path_within("/home/ana/x/y", "/home/ana"));
  EXPECT_TRUE(paths::path_within("/home/ana/x", "/home/ana/"));
  EXPECT_FALSE(paths::path_within("/home/anabel/x", "/home/ana"));
  EXPECT_FALSE(paths::path_within("/home", "/home/ana"));
  EXPECT_FALSE(paths::path_within("/etc/passwd", "/home/ana"));
}

// Builds a home folder with links in both directions: link-fora sits inside and leads out, while
// home-link sits outside and leads to a folder within.
class HomeScope : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    home_ = root_ / "home";
    fs::create_directories(home_ / "pasta");
    std::ofstream(home_ / "pasta" / "papel de parede.png") << "x";
    std::ofstream(root_ / "fora.txt") << "y";
    fs::create_symlink(root_ / "fora.txt", home_ / "link-fora");
    fs::create_symlink(home_ / "pasta", root_ / "home-link");
  }
  pravelin::testing::TempDir temp_;
  fs::path root_;
  fs::path home_;
};

TEST_F(HomeScope, ServesOnlyWhatResolvesInsideHome) {
  const std::string home = home_.string();
  const auto inside = paths::resolve_inside(home + "/pasta/papel de parede.png", home);
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, home_ / "pasta" / "papel de parede.png");
  // The ".." steps out of pasta but not out of home, so the path is judged by where it ends, not
  // refused for containing "..".
  EXPECT_TRUE(paths::resolve_inside(home + "/pasta/./../pasta/papel de parede.png", home));
  EXPECT_TRUE(paths::resolve_inside(home, home));

  // Escapes: "..", a link leading out, a missing file, a relative path, no HOME.
  EXPECT_FALSE(paths::resolve_inside(home + "/../fora.txt", home));
  EXPECT_FALSE(paths::resolve_inside(home + "/link-fora", home));
  EXPECT_FALSE(paths::resolve_inside(home + "/pasta/nao-existe.png", home));
  EXPECT_FALSE(paths::resolve_inside("pasta/papel de parede.png", home));
  EXPECT_FALSE(paths::resolve_inside(home + "/pasta/papel de parede.png", ""));
  // Decoding comes first: an encoded ".." is still "..".
  EXPECT_FALSE(paths::resolve_inside(paths::percent_decode(home + "/%2e%2e/fora.txt"), home));
  // A NUL byte would cut the path short and serve "papel de parede.png" itself.
  EXPECT_FALSE(paths::resolve_inside(
      paths::percent_decode(home + "/pasta/papel de parede.png%00.txt"), home));
  // HOME reached through a link still contains its own files.
  EXPECT_TRUE(paths::resolve_inside((root_ / "home-link" / "papel de parede.png").string(),
                                    (root_ / "home-link").string()));
}

// Answers like getenv: null for a variable that is not set, but an empty string for one set to
// nothing. The pointer refers to the map's own string, so it is good only until that entry
// changes.
const char* fake_env(const std::map<std::string, std::string>& vars, const char* name) {
  auto it = vars.find(name);
  return it == vars.end() ? nullptr : it->second.c_str();
}

TEST(AppConfig, WindowsAndEnvironment) {
  // Static storage lets the lambda below use the map without capturing it, which keeps the lambda
  // convertible to a plain function pointer. Assigning to vars changes what the next
  // build_app_config sees.
  static std::map<std::string, std::string> vars;
  auto getenv_fn = [](const char* name) { return fake_env(vars, name); };

  vars = {};
  AppConfig config = build_app_config(getenv_fn);
  ASSERT_EQ(config.windows.size(), 2u);
  // Both references point into config.windows and stop being valid when config is assigned again,
  // which is why the later checks index the vector afresh.
  const WindowConfig& splash = config.windows[0];
  const WindowConfig& main = config.windows[1];
  EXPECT_EQ(splash.label, "splash");
  EXPECT_EQ(std::tie(splash.width, splash.height, splash.visible, splash.decorations,
                     splash.resizable, splash.transparent, splash.always_on_top),
            std::make_tuple(560, 340, true, false, false, true, true));
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(std::tie(main.width, main.height, main.visible), std::make_tuple(1440, 940, false));
  EXPECT_EQ(main.min_size, (std::pair{1100, 700}));
  EXPECT_EQ(config.version, "0.1.8");
  EXPECT_EQ(config.api_base, "http://127.0.0.1:47180");
  EXPECT_FALSE(config.api_base_from_user);
  EXPECT_EQ(config.fallback_delay, std::chrono::milliseconds(12000));
  EXPECT_EQ(page_url(config, main), "app://localhost/index.html");
  EXPECT_EQ(page_url(config, splash), "app://localhost/splash.html");

  // With the development switch on, the main page is the server's root rather than index.html,
  // while the splash keeps its file name.
  vars = {{"PRAVELIN_DEV", "1"}};
  config = build_app_config(getenv_fn);
  EXPECT_EQ(page_url(config, config.windows[1]), "http://localhost:1420/");
  EXPECT_EQ(page_url(config, config.windows[0]), "http://localhost:1420/splash.html");

  vars = {{"PRAVELIN_DEV_URL", "http://127.0.0.1:5000/testes/pagina.html?home=/x"},
          {"PRAVELIN_API_BASE", "http://127.0.0.1:9000/"},
          {"PRAVELIN_FALLBACK_MS", "1500"}};
  config = build_app_config(getenv_fn);
  // The main window takes the address whole, query included. For the splash, the query is dropped
  // and the last path component replaced, so "/testes/pagina.html?home=/x" leads to
  // "/testes/splash.html"; the slash inside the query must not count as a folder.
  EXPECT_EQ(page_url(config, config.windows[1]),
            "http://127.0.0.1:5000/testes/pagina.html?home=/x");
  EXPECT_EQ(page_url(config, config.windows[0]), "http://127.0.0.1:5000/testes/splash.html");
  // The trailing slash is removed from the user's address.
  EXPECT_EQ(config.api_base, "http://127.0.0.1:9000");
  EXPECT_TRUE(config.api_base_from_user);
  EXPECT_EQ(config.fallback_delay, std::chrono::milliseconds(1500));

  // Nonsense delays and an empty development address are ignored.
  vars = {{"PRAVELIN_DEV_URL", ""}, {"PRAVELIN_FALLBACK_MS", "12s"}, {"PRAVELIN_DEV", "0"}};
  config = build_app_config(getenv_fn);
  // An empty address counts as none, and a switch set to "0" does not turn development mode on.
  EXPECT_TRUE(config.dev_url.empty());
  // The built-in address written out by the user is still the user's.
  vars = {{"PRAVELIN_API_BASE", "http://127.0.0.1:47180"}};
  // The flag depends on the variable having a value, not on that value differing from the default;
  // an empty value, below, counts as unset.
  EXPECT_TRUE(build_app_config(getenv_fn).api_base_from_user);
  vars = {{"PRAVELIN_API_BASE", ""}};
  EXPECT_FALSE(build_app_config(getenv_fn).api_base_from_user);
  config = build_app_config(getenv_fn);
  EXPECT_EQ(config.fallback_delay, std::chrono::milliseconds(12000));

  // A headless run: the main window alone, shown from the start.
  use_headless_windows(config);
  ASSERT_EQ(config.windows.size(), 1u);
  EXPECT_EQ(config.windows[0].label, "main");
  EXPECT_TRUE(config.windows[0].visible);
}

// Fake window layer that writes each call down as text, such as "close splash", so a test can
// compare both the calls and their order. The mutex guards the list because the fallback adds to
// it from another thread while the test is reading.
class RecordingWindows : public WindowOps {
 public:
  void close(const std::string& label) override { log("close " + label); }
  void show(const std::string& label) override { log("show " + label); }
  void focus(const std::string& label) override { log("focus " + label); }
  void reload(const std::string& label) override { log("reload " + label); }
  // Returns a copy made under the lock, so the caller can look through it while further calls are
  // being recorded.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void log(std::string entry) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(entry));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

TEST(Reveal, ClosesTheSplashThenShowsAndFocusesMain) {
  RecordingWindows windows;
  reveal(windows);
  reveal(windows);
  const std::vector<std::string> once = {"close splash", "show main", "focus main"};
  std::vector<std::string> twice = once;
  // A second reveal runs the whole sequence again, in the same order: repeated calls are neither
  // refused nor shortened.
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(windows.calls(), twice);
}

TEST(Reveal, FallbackFiresOnItsOwnThreadAfterTheDelay) {
  // Held by a shared_ptr because the recorder is used later, from another thread, and not just
  // during the call to arm_fallback.
  auto windows = std::make_shared<RecordingWindows>();
  const auto start = std::chrono::steady_clock::now();
  arm_fallback(windows, std::chrono::milliseconds(100));
  // Arming must return at once, before the delay has passed, with nothing done to the windows yet.
  EXPECT_TRUE(windows->calls().empty());
  // Waits for the three expected calls, but for ten seconds at most, so a fallback that does not
  // fire fails the checks below instead of hanging the run.
  while (windows->calls().size() < 3 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The clock was read before arming, so a slow machine can only lengthen this time; less than 100
  // ms means the fallback fired early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(windows->calls(),
            (std::vector<std::string>{"close splash", "show main", "focus main"}));
}

}  // namespace
}  // namespace pravelin
