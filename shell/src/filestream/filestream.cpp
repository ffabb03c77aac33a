#include "filestream/filestream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

#include "common/files.hpp"

namespace pravelin {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnknown = "arquivo de exportação desconhecido";

}  // namespace

StreamFiles::~StreamFiles() {
  std::lock_guard lock(mutex_);
  for (auto& [id, entry] : files_) {
    discard(entry);
  }
}

void StreamFiles::discard(Entry& entry) {
  TemporaryFile file{entry.fd, entry.temporary};
  discard_temporary(file);
  entry.fd = -1;
}

Result<std::uint32_t> StreamFiles::open(const fs::path& destination) {
  if (!destination.is_absolute() || !destination.has_filename()) {
    return fail("o destino precisa ser um caminho absoluto: " + destination.string());
  }
  // Hidden, beside the destination so the final rename stays on one file
  // system, and created exclusively.
  auto created = create_temporary_beside(destination);
  if (!created) {
    return fail("não foi possível criar o arquivo: " + created.error());
  }
  const int fd = created->fd;
  const fs::path temporary = created->path;
  std::lock_guard lock(mutex_);
  const std::uint32_t id = next_id_++;
  files_[id] = Entry{fd, temporary, destination};
  return id;
}

Status StreamFiles::write(std::uint32_t id, std::uint64_t position,
                          std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(id);
  if (it == files_.end()) {
    return fail(kUnknown);
  }
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - bytes.size()) {
    return fail("posição de escrita inválida");
  }
  auto at = static_cast<off_t>(position);
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(it->second.fd, bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // A failed write ends the file: nothing half written may reach the destination.
      const std::string reason = n < 0 ? system_error_text(errno) : "escrita vazia";
      discard(it->second);
      files_.erase(it);
      return fail("falha ao gravar o arquivo: " + reason);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    at += n;
  }
  return ok();
}

Result<StreamFiles::Entry> StreamFiles::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(id);
  if (it == files_.end()) {
    return fail(kUnknown);
  }
  Entry entry = it->second;
  files_.erase(it);
  return entry;
}

Status StreamFiles::close(std::uint32_t id) {
  auto taken = take(id);
  if (!taken) {
    return taken.failure();
  }
  TemporaryFile file{taken->fd, taken->temporary};
  if (auto committed = commit_temporary(file, taken->destination); !committed) {
    return fail("falha ao gravar o arquivo: " + committed.error());
  }
  return ok();
}

Status StreamFiles::abort(std::uint32_t id) {
  auto taken = take(id);
  if (taken) {
    discard(*taken);
  }
  return ok();  // aborting a file that is already gone changes nothing
}

std::size_t StreamFiles::open_count() const {
  std::lock_guard lock(mutex_);
  return files_.size();
}

namespace {

Reply reply_of(const Status& status) { return status ? Reply::ok() : Reply::fail(status.error()); }

// The id and byte offset beside a binary body; JSON numbers, whole and not negative.
std::optional<std::uint64_t> whole_number(const Json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_number_unsigned()) {
    return std::nullopt;
  }
  return it->get<std::uint64_t>();
}

}  // namespace

void register_stream_commands(CommandTable& table, ShellContext&, StreamFiles& files) {
  table.add("stream_open", Runs::OnMain, [&files](const Invocation& inv) {
    ArgReader args(inv);
    const auto path = args.path("path");
    if (!args.ok()) {
      return args.error();
    }
    auto id = files.open(path);
    return id ? Reply::ok(*id) : Reply::fail(id.error());
  });
  // Writes may block on the disk: off the main thread, one call at a time from the page.
  table.add("stream_write", Runs::OnWorker, [&files](const Invocation& inv) {
    const auto id = whole_number(inv.args, "id");
    const auto position = whole_number(inv.args, "position");
    if (!inv.binary || !id || !position || *id > UINT32_MAX) {
      return Reply::fail("stream_write: precisa de dados binários com id e position");
    }
    return reply_of(files.write(static_cast<std::uint32_t>(*id), *position, inv.body));
  });
  table.add("stream_close", Runs::OnWorker, [&files](const Invocation& inv) {
    ArgReader args(inv);
    const auto id = args.u32("id");
    return args.ok() ? reply_of(files.close(id)) : args.error();
  });
  table.add("stream_abort", Runs::OnMain, [&files](const Invocation& inv) {
    ArgReader args(inv);
    const auto id = args.u32("id");
    return args.ok() ? reply_of(files.abort(id)) : args.error();
  });
}

}  // namespace pravelin
