#include "app/shell_commands.hpp"

#include <cstdio>

#include "fs/commands.hpp"

// Every feature folder joins the shell here.
#include "filestream/filestream.hpp"
#include "h264/commands.hpp"
#include "headless/headless.hpp"
#include "modelos/commands.hpp"
#include "opened/opened.hpp"
#include "preview/commands.hpp"
#include "projects/project_file.hpp"
#include "prores/prores.hpp"
#include "record/record.hpp"
#include "recovery/recovery.hpp"
#include "updater/commands.hpp"
#include "vp9/commands.hpp"

namespace pravelin {

// The states the commands work on, owned for the whole run.
struct ManagedStates {
  explicit ManagedStates(const std::vector<std::string>& args) : job(novo(args)) {}
  EncoderState encoder;
  Pending pending;
  Job job;
  Vp9State vp9;
  H264State h264;
  StreamFiles streams;
  UpdaterState updater;
  Recovery recovery;
};

std::optional<int> refuse_headless_job(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (!parse_export_job(args)) {
    return std::nullopt;
  }
  if (auto missing = missing_project(args)) {
    return print_export_result(false, *missing, stdout);
  }
  return std::nullopt;
}

bool headless_run(int argc, char** argv) {
  return parse_export_job(std::vector<std::string>(argv, argv + argc)).has_value();
}

ShellCommands::ShellCommands(ShellContext& ctx, std::shared_ptr<WindowOps> windows, int argc,
                             char** argv)
    : ctx_(ctx), windows_(std::move(windows)) {
  for (int i = 0; i < argc; ++i) {
    args_.emplace_back(argv[i]);
  }
  // The command line is read here, before any window exists.
  states_ = std::make_unique<ManagedStates>(args_);

  table_.add("app_ready", Runs::OnMain, [this](const Invocation&) {
    reveal(*windows_);
    return Reply::ok();
  });
  register_fs_commands(table_, ctx_);
  register_prores_commands(table_, ctx_, states_->encoder);
  register_opened_commands(table_, ctx_, states_->pending);
  register_headless_commands(table_, ctx_, states_->job);
  register_modelos_commands(table_, ctx_);
  register_record_commands(table_, ctx_);
  register_vp9_commands(table_, ctx_, states_->vp9);
  register_h264_commands(table_, ctx_, states_->h264);
  register_stream_commands(table_, ctx_, states_->streams);
  register_preview_commands(table_, ctx_);
  register_updater_commands(table_, ctx_, states_->updater);
  register_recovery_commands(table_, states_->recovery);
  register_project_commands(table_);
}

namespace {

template <class Shared>
Result<FrameInput> frame_input(Result<Shared> shared) {
  if (!shared) return shared.failure();
  return FrameInput{shared->fd, shared->frame_size};
}

}  // namespace

FrameTargets ShellCommands::frame_targets() {
  ManagedStates& s = *states_;
  return {
      {"prores", [&s] { return frame_input(s.encoder.share_input()); }},
      {"h264", [&s] { return frame_input(s.h264.share_input()); }},
      {"vp9", [&s] { return frame_input(s.vp9.share_input()); }},
  };
}

ShellCommands::~ShellCommands() = default;

void ShellCommands::setup(std::chrono::milliseconds fallback_delay) {
  arm_fallback(windows_, fallback_delay);
  from_args(args_, states_->pending, ctx_);
}

void ShellCommands::opened(const std::vector<std::string>& uris) {
  from_urls(uris, states_->pending, ctx_);
}

bool ShellCommands::stop_exports() {
  ManagedStates& s = *states_;
  const bool running = s.encoder.encoder_pid().has_value() || s.vp9.busy() || s.h264.busy() ||
                       s.streams.open_count() > 0;
  // Each ends its encoder (clipforge removes its own temporary file on the
  // signal) and the files being written are removed.
  (void)s.encoder.abort();
  (void)s.vp9.abort();
  (void)s.h264.abort();
  s.streams.abort_all();
  return running;
}

void ShellCommands::page_lost(const std::string& window, int reason) {
  const std::string why = page_loss_reason(reason);
  std::fprintf(stderr, "[janela %s] o processo da página %s (%d)\n", window.c_str(), why.c_str(),
               reason);
  if (window != "main") {
    return;  // the splash shows nothing that matters
  }
  const bool stopped = stop_exports();
  if (headless()) {
    fail_headless_run(states_->job, ctx_, headless_page_loss(why));
    return;
  }
  states_->recovery.page_lost(why, stopped);
  windows_->reload(window);
}

bool ShellCommands::headless() const { return parse_export_job(args_).has_value(); }

}  // namespace pravelin
