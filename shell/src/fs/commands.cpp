#include "fs/commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/files.hpp"
#include "common/result.hpp"

namespace pravelin {

namespace fs = std::filesystem;

namespace {

std::string describe(const std::error_code& ec) { return ec.message(); }

// Reads a whole regular file. It is opened without waiting, and anything but
// a regular file (a named pipe, a device, a socket) is refused: reading one
// could hold a worker thread for ever.
Result<Bytes> read_all(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return fail(system_error_text(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return fail(system_error_text(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    return fail("é uma pasta");
  }
  if (!S_ISREG(st.st_mode)) {
    return fail("não é um arquivo comum");
  }
  Bytes out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      // The file may have grown since fstat; read on until its end.
      out.resize(out.size() + 65536);
    }
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(system_error_text(errno));
    }
    if (n == 0) {
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return out;
}

// Writes through a new temporary file beside the target and renames it over
// the target, so a failed write never leaves a half-written document behind.
Status write_all(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  const auto written =
      write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(data), size));
  if (!written) {
    // The shared text starts with the path, which the command's message names already.
    const std::string prefix = path.string() + ": ";
    const std::string& text = written.error();
    return fail(text.starts_with(prefix) ? text.substr(prefix.size()) : text);
  }
  return ok();
}

// Every file operation needs an absolute path; a relative one would depend
// on whatever folder the program happened to start in.
// The "path" argument, which must be absolute; the failure is the command's error text.
pravelin::Result<fs::path> absolute_path(const Invocation& inv) {
  ArgReader args(inv);
  std::string text = args.path("path");
  if (!args.ok()) {
    return pravelin::fail(args.error().error);
  }
  fs::path path(text);
  if (text.empty() || !path.is_absolute()) {
    return pravelin::fail(inv.command + ": o caminho precisa ser absoluto: " + text);
  }
  return path;
}

}  // namespace

void register_fs_commands(CommandTable& table, ShellContext& ctx) {
  table.add("plugin:fs|read_text_file", Runs::OnWorker, [](const Invocation& inv) {
    const auto checked = absolute_path(inv);
    if (!checked) {
      return Reply::fail(checked.error());
    }
    const fs::path& path = *checked;
    const auto data = read_all(path);
    if (!data) {
      return Reply::fail("não foi possível ler " + path.string() + ": " + data.error());
    }
    return Reply::ok(std::string(data->begin(), data->end()));
  });

  table.add("plugin:fs|read_file", Runs::OnWorker, [](const Invocation& inv) {
    const auto checked = absolute_path(inv);
    if (!checked) {
      return Reply::fail(checked.error());
    }
    const fs::path& path = *checked;
    auto data = read_all(path);
    if (!data) {
      return Reply::fail("não foi possível ler " + path.string() + ": " + data.error());
    }
    return Reply::binary_data(std::move(*data));
  });

  table.add("plugin:fs|write_text_file", Runs::OnWorker, [](const Invocation& inv) {
    ArgReader args(inv);
    std::string contents = args.text("contents");
    if (!args.ok()) {
      return args.error();
    }
    const auto checked = absolute_path(inv);
    if (!checked) {
      return Reply::fail(checked.error());
    }
    const fs::path& path = *checked;
    if (auto written = write_all(path, reinterpret_cast<const std::uint8_t*>(contents.data()),
                                 contents.size());
        !written) {
      return Reply::fail("não foi possível gravar " + path.string() + ": " + written.error());
    }
    return Reply::ok();
  });

  table.add("plugin:fs|write_file", Runs::OnWorker, [](const Invocation& inv) {
    if (!inv.binary) {
      return Reply::fail("plugin:fs|write_file: o conteúdo precisa vir como dado binário");
    }
    const auto checked = absolute_path(inv);
    if (!checked) {
      return Reply::fail(checked.error());
    }
    const fs::path& path = *checked;
    if (auto written = write_all(path, inv.body.data(), inv.body.size()); !written) {
      return Reply::fail("não foi possível gravar " + path.string() + ": " + written.error());
    }
    return Reply::ok();
  });

  table.add("plugin:fs|exists", Runs::OnWorker, [](const Invocation& inv) {
    const auto checked = absolute_path(inv);
    if (!checked) {
      return Reply::fail(checked.error());
    }
    const fs::path& path = *checked;
    std::error_code ec;
    return Reply::ok(fs::exists(path, ec));
  });

  table.add("plugin:fs|remove", Runs::OnWorker, [](const Invocation& inv) {
    const auto checked = absolute_path(inv);
    if (!checked) {
      return Reply::fail(checked.error());
    }
    const fs::path& path = *checked;
    bool recursive = inv.args.is_object() && inv.args.value("recursive", false);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) {
      return Reply::fail("não foi possível remover " + path.string() + ": não existe");
    }
    if (recursive) {
      fs::remove_all(path, ec);
    } else {
      fs::remove(path, ec);
    }
    if (ec) {
      return Reply::fail("não foi possível remover " + path.string() + ": " + describe(ec));
    }
    return Reply::ok();
  });

  table.add("plugin:fs|mkdir", Runs::OnWorker, [](const Invocation& inv) {
    const auto checked = absolute_path(inv);
    if (!checked) {
      return Reply::fail(checked.error());
    }
    const fs::path& path = *checked;
    bool recursive = inv.args.is_object() && inv.args.value("recursive", false);
    std::error_code ec;
    if (recursive) {
      fs::create_directories(path, ec);
    } else if (!fs::create_directory(path, ec) && !ec) {
      return Reply::fail("não foi possível criar " + path.string() + ": já existe");
    }
    if (ec) {
      return Reply::fail("não foi possível criar " + path.string() + ": " + describe(ec));
    }
    return Reply::ok();
  });

  table.add("plugin:path|join", Runs::OnMain, [](const Invocation& inv) {
    ArgReader args(inv);
    auto parts = args.text_list("paths");
    if (!args.ok()) {
      return args.error();
    }
    fs::path joined;
    for (const auto& part : parts) {
      joined /= part;
    }
    return Reply::ok(joined.lexically_normal().string());
  });

  table.add("plugin:path|app_data_dir", Runs::OnMain, [&ctx](const Invocation&) {
    std::error_code ec;
    fs::create_directories(ctx.data_dir, ec);
    if (ec) {
      return Reply::fail("não criei " + ctx.data_dir.string() + ": " + describe(ec));
    }
    return Reply::ok(ctx.data_dir.string());
  });

  table.add("plugin:path|home_dir", Runs::OnMain, [](const Invocation&) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      return Reply::fail("HOME não está definido");
    }
    return Reply::ok(std::string(home));
  });
}

}  // namespace pravelin
