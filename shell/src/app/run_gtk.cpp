#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/local_service.hpp"
#include "app/run.hpp"
#include "app/shell_commands.hpp"
#include "common/parse.hpp"
#include "frames/frame_path.hpp"
#include "lib/app_config.hpp"
#include "lib/dispatcher.hpp"
#include "platform/shell.hpp"
#include "preview/preview.hpp"
#include "shards/workers.hpp"
#include "updater/install.hpp"

namespace pravelin {

namespace {

std::filesystem::path executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

// Installed: <prefix>/bin/pravelin with <prefix>/share/pravelin beside it.
// In a build tree: the folder of the program itself.
std::filesystem::path resource_dir() {
  auto dir = executable_dir();
  std::error_code ec;
  auto installed = dir.parent_path() / "share" / "pravelin";
  if (std::filesystem::is_directory(installed, ec)) {
    return installed;
  }
  return dir;
}

// Project files named on the command line, handed to an already running instance.
std::vector<std::string> document_args(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.ends_with(".pravelin") || arg.ends_with(".vesk3d")) {
      out.push_back(arg);
    }
  }
  return out;
}

// The preview scheme's answers, prepared on the platform's worker tasks and
// read as they are sent. Tests slow each piece of a read down
// (PRAVELIN_TEST_PREVIEW_PIECE_MS) to close the shell while one is running.
platform::PreviewHandler preview_handler() {
  const char* pace_text = g_getenv("PRAVELIN_TEST_PREVIEW_PIECE_MS");
  const auto pace_ms = pace_text != nullptr ? parse_unsigned(pace_text) : std::nullopt;
  const gulong pace_us = pace_ms && *pace_ms <= 10'000 ? static_cast<gulong>(*pace_ms * 1000) : 0;
  return [pace_us](const std::string& uri, const std::optional<std::string>& range) {
    auto r = preview::respond_to_uri(
        uri, range ? std::optional<std::string_view>(*range) : std::nullopt);
    platform::SchemeResponse out{r.status, std::move(r.headers), {}, r.body.remaining()};
    if (r.status == 200 || r.status == 206) {
      out.pull = [body = std::move(r.body), pace_us, since_pause = std::size_t{0}](
                     std::uint8_t* to, std::size_t max) mutable {
        // WebKit asks for small pieces; the pause comes once per MiB read.
        if (pace_us > 0 && since_pause >= (std::size_t{1} << 20)) {
          g_usleep(pace_us);
          since_pause = 0;
        }
        const long long n = body.read(to, max);
        since_pause += n > 0 ? static_cast<std::size_t>(n) : 0;
        return n;
      };
    }
    return out;
  };
}

}  // namespace

int run(int argc, char** argv) {
  // A headless job that cannot succeed fails at once, before any window.
  if (auto status = refuse_headless_job(argc, argv)) {
    return *status;
  }
  platform::RunResult result;
  {
    AppConfig config =
        build_app_config([](const char* name) -> const char* { return g_getenv(name); });
    if (headless_run(argc, argv)) {
      use_headless_windows(config);
    }
    // Before any other thread exists (the service is bound to this one), and
    // gone before a restart replaces the program.
    const auto service = ensure_local_service(
        config, executable_dir(),
        std::filesystem::path(g_get_user_cache_dir()) / config.app_id / "acervo.log");
    // "--frames" / "--workers": refused when malformed; several workers run here, windowless.
    if (auto status = run_sharded_export(argc, argv, config.api_base)) {
      return *status;
    }
    ShellContext ctx;
    ctx.data_dir = std::filesystem::path(g_get_user_data_dir()) / config.app_id;
    ctx.resource_dir = resource_dir();
    // Development copies of the helper programs (an installed copy uses its own);
    // PRAVELIN_BINARIES_DIR points elsewhere (benchmarks swap in a sink for the encoder).
    const char* binaries = g_getenv("PRAVELIN_BINARIES_DIR");
    if (binaries != nullptr && *binaries != '\0') {
      ctx.binaries_dir = binaries;
    } else if (ctx.resource_dir != executable_dir()) {
      ctx.binaries_dir = ctx.resource_dir;  // installed
    } else {
      ctx.binaries_dir = PRAVELIN_SOURCE_BINARIES_DIR;
    }
    ctx.api_base = config.api_base;

    platform::Shell shell(config, ctx);
    ShellCommands commands(ctx, shell.window_ops(), argc, argv);
    install_frame_path(commands.frame_targets(), executable_dir());
    // A headless run must never hand its job to an interactive instance.
    const bool unique = !commands.headless() && g_getenv("PRAVELIN_NON_UNIQUE") == nullptr;
    Dispatcher dispatcher(commands.table());
    shell.set_dispatcher(&dispatcher);
    shell.set_preview_handler(preview_handler());
    shell.set_page_lost_handler(
        [&commands](const std::string& label, int reason) { commands.page_lost(label, reason); });
    const auto delay = config.fallback_delay;
    result = shell.run([&commands, delay] { commands.setup(delay); },
                       [&commands](const std::vector<std::string>& uris) { commands.opened(uris); },
                       document_args(argc, argv), unique);
    shell.set_dispatcher(nullptr);
    shell.set_page_lost_handler(nullptr);
    dispatcher.drain();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  if (result.restart) {
    // An installed update runs its own program: the `current` version's.
    execv(updater::restart_program().c_str(), argv);
    std::fprintf(stderr, "pravelin: não foi possível reiniciar: %s\n", std::strerror(errno));
    return 1;
  }
  return result.status;
}

}  // namespace pravelin
