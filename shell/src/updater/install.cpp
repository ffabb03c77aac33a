#include "updater/install.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "updater/archive.hpp"

namespace pravelin::updater {

namespace fs = std::filesystem;

namespace {

std::string random_suffix() {
  std::random_device device;
  return std::to_string(device());
}

// A version names one folder: no separators, no dot folders.
bool safe_version_name(std::string_view version) {
  return !version.empty() && version.find('/') == std::string_view::npos && version != "." &&
         version != ".." && version.front() != '.';
}

}  // namespace

std::optional<fs::path> install_root(const fs::path& exe) {
  const fs::path root = exe.parent_path().parent_path().parent_path();
  std::error_code ec;
  if (exe.parent_path().filename() != "bin" || !fs::is_symlink(root / "current", ec)) {
    return std::nullopt;
  }
  return root;
}

Status switch_current(const fs::path& root, std::string_view version) {
  const fs::path link = root / ("current.new-" + random_suffix());
  std::error_code ec;
  fs::create_directory_symlink(fs::path(version), link, ec);
  if (ec) {
    return fail("não foi possível trocar a versão: " + ec.message());
  }
  if (std::rename(link.c_str(), (root / "current").c_str()) != 0) {
    const std::string why = std::strerror(errno);
    fs::remove(link, ec);
    return fail("não foi possível trocar a versão: " + why);
  }
  return ok();
}

Status install_version(const fs::path& root, std::string_view version, const fs::path& archive) {
  if (!safe_version_name(version)) {
    return fail("versão inválida: " + std::string(version));
  }
  std::error_code ec;
  const fs::path target = root / version;
  const fs::path running = fs::read_symlink(root / "current", ec);
  if (!ec && running == fs::path(version)) {
    return fail("a versão " + std::string(version) + " já está instalada");
  }
  // Hidden while incomplete. (Appended piecewise: GCC 12 warns wrongly on "." + string.)
  std::string hidden(".");
  hidden.append(version).append(".parcial-").append(random_suffix());
  const fs::path staging = root / hidden;
  if (auto unpacked = unpack(archive, staging); !unpacked) {
    return unpacked;
  }
  const fs::path program = staging / "bin" / "pravelin";
  if (::access(program.c_str(), X_OK) != 0) {
    fs::remove_all(staging, ec);
    return fail("o arquivo de atualização não contém bin/pravelin");
  }
  fs::remove_all(target, ec);  // left by an attempt that never switched
  fs::rename(staging, target, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::remove_all(staging, ec);
    return fail("não foi possível instalar a versão " + std::string(version) + ": " + why);
  }
  return switch_current(root, version);
}

fs::path restart_program() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (auto root = install_root(exe)) {
      fs::path next = *root / "current" / "bin" / "pravelin";
      if (::access(next.c_str(), X_OK) == 0) {
        return next;
      }
    }
  }
  return "/proc/self/exe";
}

}  // namespace pravelin::updater
