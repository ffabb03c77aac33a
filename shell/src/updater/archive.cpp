#include "updater/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>

namespace pravelin::updater {

namespace fs = std::filesystem;

namespace {

// Inside the tree: relative, and never climbing above its top once "." and ".." are folded.
bool stays_inside(const fs::path& path) {
  if (path.empty() || path.is_absolute()) {
    return false;
  }
  const fs::path normal = path.lexically_normal();
  return normal.empty() || *normal.begin() != "..";
}

bool has_dot_dot(std::string_view path) {
  for (const auto& part : fs::path(path)) {
    if (part == "..") {
      return true;
    }
  }
  return false;
}

Status refuse(std::string_view path, std::string_view why) {
  return fail("arquivo de atualização recusado: " + std::string(path) + ": " + std::string(why));
}

struct ReadCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};

std::string why(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "erro desconhecido";
}

ArchiveEntry describe(archive_entry* entry) {
  ArchiveEntry out;
  const char* name = archive_entry_pathname(entry);
  out.path = name != nullptr ? name : "";
  if (const char* hard = archive_entry_hardlink(entry)) {
    out.kind = ArchiveEntry::Kind::Hardlink;
    out.link = hard;
    return out;
  }
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      out.kind = ArchiveEntry::Kind::File;
      break;
    case AE_IFDIR:
      out.kind = ArchiveEntry::Kind::Folder;
      break;
    case AE_IFLNK: {
      out.kind = ArchiveEntry::Kind::Symlink;
      const char* target = archive_entry_symlink(entry);
      out.link = target != nullptr ? target : "";
      break;
    }
    default:
      out.kind = ArchiveEntry::Kind::Other;
  }
  return out;
}

}  // namespace

Status check_entry(const ArchiveEntry& entry) {
  if (entry.path.empty()) {
    return refuse("(sem nome)", "nome vazio");
  }
  if (entry.path.front() == '/') {
    return refuse(entry.path, "caminho absoluto");
  }
  if (has_dot_dot(entry.path)) {
    return refuse(entry.path, "caminho com \"..\"");
  }
  switch (entry.kind) {
    case ArchiveEntry::Kind::Other:
      return refuse(entry.path, "tipo de arquivo não permitido");
    case ArchiveEntry::Kind::Symlink:
      if (entry.link.empty() ||
          !stays_inside(fs::path(entry.path).parent_path() / fs::path(entry.link))) {
        return refuse(entry.path, "link que sai da pasta");
      }
      break;
    case ArchiveEntry::Kind::Hardlink:
      if (entry.link.empty() || entry.link.front() == '/' || has_dot_dot(entry.link)) {
        return refuse(entry.path, "link que sai da pasta");
      }
      break;
    default:
      break;
  }
  return ok();
}

Status unpack(const fs::path& archive_path, const fs::path& destination) {
  std::error_code ec;
  if (!fs::create_directory(destination, ec) || ec) {
    return fail("não foi possível criar " + destination.string() + ": " + ec.message());
  }
  struct RemoveUnlessKept {
    const fs::path& dir;
    bool keep = false;
    ~RemoveUnlessKept() {
      if (!keep) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
      }
    }
  } cleanup{destination};

  std::unique_ptr<archive, ReadCloser> reader(archive_read_new());
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_gnutar(reader.get());
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK) {
    return fail("arquivo de atualização ilegível: " + why(reader.get()));
  }
  std::unique_ptr<archive, WriteCloser> writer(archive_write_disk_new());
  // Our own checks come first; these refuse the same things once more, and
  // writing through a link that an earlier entry made.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    const ArchiveEntry described = describe(entry);
    if (auto checked = check_entry(described); !checked) {
      return checked;
    }
    archive_entry_set_pathname(entry, (destination / described.path).c_str());
    if (described.kind == ArchiveEntry::Kind::Hardlink) {
      archive_entry_set_hardlink(entry, (destination / described.link).c_str());
    }
    // Never set-user-id or set-group-id bits from an archive.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return fail("não foi possível desempacotar " + described.path + ": " + why(writer.get()));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = ARCHIVE_OK;
    while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_OK) {
        return fail("não foi possível desempacotar " + described.path + ": " + why(writer.get()));
      }
    }
    if (r != ARCHIVE_EOF) {
      return fail("arquivo de atualização truncado ou corrompido: " + why(reader.get()));
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return fail("não foi possível desempacotar " + described.path + ": " + why(writer.get()));
    }
  }
  if (status != ARCHIVE_EOF) {
    return fail("arquivo de atualização truncado ou corrompido: " + why(reader.get()));
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return fail("não foi possível desempacotar: " + why(writer.get()));
  }
  cleanup.keep = true;
  return ok();
}

}  // namespace pravelin::updater
