#include "projects/project_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pravelin {

std::optional<std::string> refuse_project_head(std::string_view head, std::uint64_t size) {
  if (size > kMaxProjectBytes) {
    return kProjectTooLarge;
  }
  if (head.find('\0') != std::string_view::npos) {
    return kNotAProject;
  }
  if (head.starts_with("\xEF\xBB\xBF")) {
    head.remove_prefix(3);
  }
  const auto first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    // Only white space so far: a file that short is empty; a longer one is
    // judged by the parser.
    return size <= head.size() ? std::optional<std::string>(kNotAProject) : std::nullopt;
  }
  if (head[first] != '{') {
    return kNotAProject;
  }
  return std::nullopt;
}

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `count` bytes at the current position, retrying interrupted reads.
Result<std::size_t> read_some(int fd, char* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

Result<std::string> read_project_file(const std::filesystem::path& path, bool head_only) {
  // Non-blocking, so a FIFO in a project's place cannot hold the read forever.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return fail("não foi possível ler " + path.string() + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    return fail("não foi possível ler " + path.string() + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) {
    return fail(kNotAProject);
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxProjectBytes) {
    return fail(kProjectTooLarge);
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t head_size = std::min<std::size_t>(text.size(), kProjectHeadBytes);
  auto head = read_some(fd.get(), text.data(), head_size);
  if (!head) {
    return fail("não foi possível ler " + path.string() + ": " + head.error());
  }
  if (auto refused = refuse_project_head(std::string_view(text.data(), *head), size)) {
    return fail(*refused);
  }
  if (head_only) {
    text.resize(*head);
    return text;
  }
  auto rest = read_some(fd.get(), text.data() + *head, text.size() - *head);
  if (!rest) {
    return fail("não foi possível ler " + path.string() + ": " + rest.error());
  }
  // A file that shrank while being read keeps what was there.
  text.resize(*head + *rest);
  return text;
}

void register_project_commands(CommandTable& table) {
  table.add("project_read", Runs::OnWorker, [](const Invocation& inv) {
    ArgReader args(inv);
    const std::string path = args.text("path");
    if (!args.ok()) {
      return args.error();
    }
    if (path.empty() || path.front() != '/') {
      return Reply::fail("project_read: o caminho precisa ser absoluto: " + path);
    }
    auto text = read_project_file(path);
    if (!text) {
      return Reply::fail(text.error());
    }
    return Reply::ok(std::move(*text));
  });
}

}  // namespace pravelin
