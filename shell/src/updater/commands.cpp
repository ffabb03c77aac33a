#include "updater/commands.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "lib/app_config.hpp"
#include "modelos/http.hpp"
#include "updater/install.hpp"
#include "updater/key.hpp"
#include "updater/minisign.hpp"

namespace pravelin {

namespace fs = std::filesystem;

namespace {

Reply check(const ShellContext& ctx, UpdaterState& state) {
  const std::string url =
      updater::feed_url(ctx.api_base, "linux", PRAVELIN_UPDATE_ARCH, kAppVersion);
  modelos::Client client;
  auto response = client.get(url);
  if (!response) {
    return Reply::fail(response.error());
  }
  if (response->status == 204) {
    return Reply::ok();
  }
  if (response->status != 200) {
    return Reply::fail("o serviço de atualização respondeu " + std::to_string(response->status));
  }
  auto parsed = updater::parse_feed(response->body, kAppVersion, updater::platform_key());
  if (!parsed) {
    return Reply::fail(parsed.error());
  }
  const std::optional<updater::Update>& update = *parsed;
  std::lock_guard guard(state.lock);
  state.offered = update;
  if (!update) {
    return Reply::ok();
  }
  return Reply::ok(
      Json{{"version", update->version}, {"notes", update->notes}, {"pub_date", update->pub_date}});
}

// A file that is removed when it goes out of scope.
struct Download {
  fs::path path;
  std::FILE* file = nullptr;
  ~Download() {
    if (file != nullptr) {
      std::fclose(file);
    }
    std::error_code ignored;
    fs::remove(path, ignored);
  }
};

Status fetch(const ShellContext& ctx, const std::string& url, Download& download) {
  modelos::Client client;
  unsigned status = 0;
  std::uint64_t received = 0;
  std::string write_error;
  auto last_report = received;
  const auto streamed = client.stream(
      url, [&status](unsigned s) { status = s; },
      [&](const char* data, std::size_t size) {
        if (!write_error.empty() || status != 200) {
          return;
        }
        if (std::fwrite(data, 1, size, download.file) != size) {
          write_error = std::strerror(errno);
          return;
        }
        received += size;
        if (received - last_report >= (256U << 10)) {
          last_report = received;
          ctx.emit("update-progress", Json{{"downloaded", received}, {"total", nullptr}});
        }
      });
  if (!streamed) {
    return fail("não foi possível baixar a atualização: " + streamed.error());
  }
  if (status != 200) {
    return fail("não foi possível baixar a atualização: o servidor respondeu " +
                std::to_string(status));
  }
  if (write_error.empty() && std::fflush(download.file) != 0) {
    write_error = std::strerror(errno);
  }
  if (!write_error.empty()) {
    return fail("não foi possível gravar a atualização: " + write_error);
  }
  std::fclose(download.file);
  download.file = nullptr;
  ctx.emit("update-progress", Json{{"downloaded", received}, {"total", received}});
  return ok();
}

Status install(const ShellContext& ctx, const updater::Update& update) {
  std::error_code ec;
  const auto root = updater::install_root(fs::read_symlink("/proc/self/exe", ec));
  if (!root) {
    return fail("esta cópia do Pravelin não foi instalada; atualize-a pelo mesmo caminho");
  }
  auto key = updater::parse_public_key(updater::built_in_public_key());
  if (!key) {
    return fail("esta versão não tem chave de atualização: " + key.error());
  }
  // The signature is read before anything is downloaded, so a malformed one costs nothing.
  auto signature = updater::parse_signature(update.signature);
  if (!signature) {
    return fail(signature.error());
  }
  Download download;
  download.path = *root / (".download-" + std::to_string(std::random_device()()));
  download.file = std::fopen(download.path.c_str(), "wbx");
  if (download.file == nullptr) {
    return fail("não foi possível gravar a atualização: " + std::string(std::strerror(errno)));
  }
  if (auto fetched = fetch(ctx, update.url, download); !fetched) {
    return fetched;
  }
  if (auto verified = updater::verify_file(*key, *signature, download.path); !verified) {
    return verified;
  }
  return updater::install_version(*root, update.version, download.path);
}

}  // namespace

void register_updater_commands(CommandTable& table, ShellContext& ctx, UpdaterState& state) {
  table.add("plugin:updater|check", Runs::OnWorker,
            [&ctx, &state](const Invocation&) { return check(ctx, state); });
  table.add("plugin:updater|install", Runs::OnWorker, [&ctx, &state](const Invocation&) {
    std::optional<updater::Update> update;
    {
      std::lock_guard guard(state.lock);
      if (state.installing) {
        return Reply::fail("a atualização já está sendo instalada");
      }
      update = state.offered;
      state.installing = update.has_value();
    }
    if (!update) {
      return Reply::fail("nenhuma atualização conhecida; verifique de novo");
    }
    const Status done = install(ctx, *update);
    std::lock_guard guard(state.lock);
    state.installing = false;
    if (!done) {
      return Reply::fail(done.error());
    }
    state.offered.reset();
    return Reply::ok(Json{{"version", update->version}});
  });
}

}  // namespace pravelin
