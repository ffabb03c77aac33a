#include "updater/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "common/files.hpp"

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

// A failed write on a full disk says so in words the user can act on.
std::string write_why(archive* a) {
  const int err = archive_errno(a);
  return err == ENOSPC || err == EDQUOT ? system_error_text(err) : why(a);
}

// Every symbolic link in the unpacked tree, resolved through the links beside
// it, must land on something inside the tree. Judging a link's text alone is
// not enough: "x/b -> .." and "velho -> ../x/b/../0.1.8" each look inside, yet
// together they reach a folder beside the tree.
Status links_stay_inside(const fs::path& top) {
  std::error_code ec;
  const fs::path real_top = fs::canonical(top, ec);
  if (ec) {
    return fail("não foi possível conferir " + top.string() + ": " + ec.message());
  }
  for (auto it = fs::recursive_directory_iterator(real_top, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink(ec)) {
      continue;
    }
    const std::string name = it->path().lexically_relative(real_top).string();
    const fs::path resolved = fs::canonical(it->path(), ec);
    if (ec) {
      return refuse(name, "link que não leva a nada dentro da pasta");
    }
    const fs::path inside = resolved.lexically_relative(real_top);
    if (inside.empty() || *inside.begin() == "..") {
      return refuse(name, "link que sai da pasta");
    }
  }
  if (ec) {
    return fail("não foi possível conferir " + top.string() + ": " + ec.message());
  }
  return ok();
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
    // Never set-user-id, set-group-id or sticky bits from an archive, and
    // nothing that others may write: a "1777" folder becomes 0755, not 0777.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return fail("não foi possível desempacotar " + described.path + ": " +
                  write_why(writer.get()));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = ARCHIVE_OK;
    while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_OK) {
        return fail("não foi possível desempacotar " + described.path + ": " +
                    write_why(writer.get()));
      }
    }
    if (r != ARCHIVE_EOF) {
      return fail("arquivo de atualização truncado ou corrompido: " + why(reader.get()));
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return fail("não foi possível desempacotar " + described.path + ": " +
                  write_why(writer.get()));
    }
  }
  if (status != ARCHIVE_EOF) {
    return fail("arquivo de atualização truncado ou corrompido: " + why(reader.get()));
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return fail("não foi possível desempacotar: " + write_why(writer.get()));
  }
  if (auto linked = links_stay_inside(destination); !linked) {
    return linked;
  }
  cleanup.keep = true;
  return ok();
}

}  // namespace pravelin::updater
