#include "headless/headless.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "lib/text.hpp"
#include "opened/opened.hpp"
#include "projects/project_file.hpp"

namespace pravelin {

namespace {

// The value after the first occurrence of `flag`, unless the flag is last.
std::optional<std::string> flag_value(const std::vector<std::string>& args, std::string_view flag) {
  const auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end() || it + 1 == args.end()) {
    return std::nullopt;
  }
  return *(it + 1);
}

// A decimal unsigned 32-bit number, an optional leading "+" and nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
  }
  if (s.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> in_range(std::optional<std::uint32_t> value, std::uint32_t low,
                                      std::uint32_t high) {
  if (value && (*value < low || *value > high)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

Json ExportJob::to_json() const {
  // Paths may hold bytes that are not UTF-8; JSON text must be valid UTF-8.
  Json json{
      {"out", utf8_lossy(out)}, {"format", utf8_lossy(format)}, {"height", height}, {"fps", fps}};
  if (frames) {
    json["frames"] = Json{{"first", frames->first}, {"last", frames->last}};
  }
  return json;
}

std::optional<ExportJob> parse_export_job(const std::vector<std::string>& args) {
  auto out = flag_value(args, "--export");
  if (!out) {
    return std::nullopt;
  }
  ExportJob job;
  job.out = std::move(*out);
  if (auto format = flag_value(args, "--format")) {
    job.format = std::move(*format);
  }
  if (auto height = flag_value(args, "--height")) {
    job.height = in_range(parse_u32(*height), kMinHeight, kMaxHeight).value_or(1080);
  }
  if (auto fps = flag_value(args, "--fps")) {
    job.fps = in_range(parse_u32(*fps), kMinFps, kMaxFps).value_or(60);
  }
  if (auto frames = flag_value(args, "--frames")) {
    if (auto range = parse_frame_range(*frames)) {
      job.frames = *range;
    }
  }
  return job;
}

std::optional<std::string> missing_project(const std::vector<std::string>& args) {
  if (const auto found = project_in_args(args)) {
    // A file that cannot be a project fails now, not after the page has read it whole.
    if (auto text = read_project_file(*found, true); !text) {
      return "o projeto não abriu: " + text.error();
    }
    return std::nullopt;
  }
  const auto named = project_named_in_args(args);
  if (!named) {
    return std::nullopt;
  }
  struct stat st {};
  std::string reason;
  if (::stat(named->c_str(), &st) != 0) {
    reason = errno == ENOENT || errno == ENOTDIR ? "arquivo não encontrado" : std::strerror(errno);
  } else {
    reason = "não é um arquivo";
  }
  return "o projeto não abriu: " + reason + ": " + *named;
}

std::optional<ExportJob> Job::take() {
  std::lock_guard lock(mutex_);
  std::optional<ExportJob> taken;
  taken.swap(job_);
  return taken;
}

bool Job::settle() {
  std::lock_guard lock(mutex_);
  return !std::exchange(settled_, true);
}

Job novo(const std::vector<std::string>& args) {
  auto job = parse_export_job(args);
  if (job) {
    // The page writes through the shell's file operations, which take only
    // absolute paths, and it cannot know the terminal's folder: resolve a
    // relative destination here, against the folder the user typed it in.
    std::error_code error;
    if (!job->out.empty() && std::filesystem::path(job->out).is_relative()) {
      const auto here = std::filesystem::current_path(error);
      if (!error) {
        job->out = (here / job->out).lexically_normal().string();
      }
    }
  }
  return Job(std::move(job));
}

Job novo(int argc, char** argv) { return novo(std::vector<std::string>(argv, argv + argc)); }

int print_export_result(bool ok, std::string_view message, std::FILE* out) {
  std::string line = ok ? "ok " : "erro ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
  return ok ? 0 : 1;
}

void register_headless_commands(CommandTable& table, ShellContext& ctx, Job& job) {
  table.add("export_job", Runs::OnMain, [&job](const Invocation&) {
    auto taken = job.take();
    if (!taken) {
      return Reply::ok(nullptr);
    }
    Json value = taken->to_json();
    // Tests shorten the page's wait for the scene; users never set this.
    if (const char* wait = std::getenv("PRAVELIN_READY_TIMEOUT_MS")) {
      if (auto ms = parse_u32(wait)) {
        value["readyTimeoutMs"] = *ms;
      }
    }
    // Frames drawn exactly as the live viewport draws them, to compare exports against.
    if (const char* reference = std::getenv("PRAVELIN_RENDER_REFERENCE")) {
      value["renderReference"] = std::string_view(reference) == "1";
    }
    // The frame read-back's way ("buffer" or "direct"), fixed for comparisons.
    if (const char* readback = std::getenv("PRAVELIN_READBACK")) {
      const std::string_view mode(readback);
      if (mode == "buffer" || mode == "direct") {
        value["readback"] = std::string(mode);
      }
    }
    return Reply::ok(std::move(value));
  });
  table.add("export_done", Runs::OnMain, [&ctx, &job](const Invocation& inv) {
    ArgReader args(inv);
    const bool ok = args.boolean("ok");
    const std::string message = args.text("message");
    if (!args.ok()) {
      return args.error();
    }
    if (!job.settle()) {
      return Reply::ok();
    }
    const int status = print_export_result(ok, message, stdout);
    if (ctx.exit_app) {
      ctx.exit_app(status);
    }
    return Reply::ok();
  });
}

void fail_headless_run(Job& job, ShellContext& ctx, const std::string& message) {
  if (!job.settle()) {
    return;
  }
  const int status = print_export_result(false, message, stdout);
  if (ctx.exit_app) {
    ctx.exit_app(status);
  }
}

}  // namespace pravelin
