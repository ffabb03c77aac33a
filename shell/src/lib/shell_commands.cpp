#include "lib/shell_commands.hpp"

#include "lib/fs_commands.hpp"

// Feature folders join here. Each is optional so that the shell builds while
// a feature is still being written elsewhere.
#if __has_include("prores.hpp")
#include "prores.hpp"
#define PRAVELIN_HAS_PRORES 1
#endif
#if __has_include("opened/opened.hpp")
#include "opened/opened.hpp"
#define PRAVELIN_HAS_OPENED 1
#endif
#if __has_include("headless/headless.hpp")
#include "headless/headless.hpp"
#define PRAVELIN_HAS_HEADLESS 1
#endif
#if __has_include("modelos/commands.hpp")
#include "modelos/commands.hpp"
#define PRAVELIN_HAS_MODELOS 1
#endif
#if __has_include("record/record.hpp")
#include "record/record.hpp"
#define PRAVELIN_HAS_RECORD 1
#endif
#if __has_include("vp9/commands.hpp")
#include "vp9/commands.hpp"
#define PRAVELIN_HAS_VP9 1
#endif
#if __has_include("h264/commands.hpp")
#include "h264/commands.hpp"
#define PRAVELIN_HAS_H264 1
#endif
#if __has_include("updater/commands.hpp")
#include "updater/commands.hpp"
#define PRAVELIN_HAS_UPDATER 1
#endif

namespace pravelin {

// In the order they are registered: EncoderState, Pending, Job.
struct ManagedStates {
  explicit ManagedStates([[maybe_unused]] const std::vector<std::string>& args)
#ifdef PRAVELIN_HAS_HEADLESS
      : job(novo(args))
#endif
  {
  }
#ifdef PRAVELIN_HAS_PRORES
  EncoderState encoder;
#endif
#ifdef PRAVELIN_HAS_OPENED
  Pending pending;
#endif
#ifdef PRAVELIN_HAS_HEADLESS
  Job job;
#endif
#ifdef PRAVELIN_HAS_VP9
  Vp9State vp9;
#endif
#ifdef PRAVELIN_HAS_H264
  H264State h264;
#endif
#ifdef PRAVELIN_HAS_UPDATER
  UpdaterState updater;
#endif
};

std::optional<int> refuse_headless_job([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef PRAVELIN_HAS_HEADLESS
  const std::vector<std::string> args(argv, argv + argc);
  if (!parse_export_job(args)) {
    return std::nullopt;
  }
  if (auto missing = missing_project(args)) {
    return print_export_result(false, *missing, stdout);
  }
#endif
  return std::nullopt;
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
#ifdef PRAVELIN_HAS_PRORES
  register_prores_commands(table_, ctx_, states_->encoder);
#endif
#ifdef PRAVELIN_HAS_OPENED
  register_opened_commands(table_, ctx_, states_->pending);
#endif
#ifdef PRAVELIN_HAS_HEADLESS
  register_headless_commands(table_, ctx_, states_->job);
#endif
#ifdef PRAVELIN_HAS_MODELOS
  register_modelos_commands(table_, ctx_);
#endif
#ifdef PRAVELIN_HAS_RECORD
  register_record_commands(table_, ctx_);
#endif
#ifdef PRAVELIN_HAS_VP9
  register_vp9_commands(table_, ctx_, states_->vp9);
#endif
#ifdef PRAVELIN_HAS_H264
  register_h264_commands(table_, ctx_, states_->h264);
#endif
#ifdef PRAVELIN_HAS_UPDATER
  register_updater_commands(table_, ctx_, states_->updater);
#endif
}

ShellCommands::~ShellCommands() = default;

void ShellCommands::setup(std::chrono::milliseconds fallback_delay) {
  arm_fallback(windows_, fallback_delay);
#ifdef PRAVELIN_HAS_OPENED
  from_args(args_, states_->pending, ctx_);
#endif
}

void ShellCommands::opened([[maybe_unused]] const std::vector<std::string>& uris) {
#ifdef PRAVELIN_HAS_OPENED
  from_urls(uris, states_->pending, ctx_);
#endif
}

bool ShellCommands::headless() const {
#ifdef PRAVELIN_HAS_HEADLESS
  return parse_export_job(args_).has_value();
#else
  return false;
#endif
}

}  // namespace pravelin
