// The ProRes bridge: starts the `clipforge` encoder for one export, forwards
// each raw RGBA frame from the page into its standard input, and reports its
// result at the end (or kills it when the export is cancelled).
//
// Commands (all synchronous, on the main thread): "prores_available",
// "prores_begin", "prores_frame", "prores_finish", "prores_abort".
//
// How the shell wires it up (once, at start-up):
//
//   static pravelin::EncoderState encoder;  // lives as long as the process
//   pravelin::register_prores_commands(table, ctx, encoder);
//
// "prores_frame" blocks while the encoder's input pipe is full: that is the
// back-pressure that paces rendering to the encoder. The encoder is started
// so that it dies with the shell (parent-death signal), and destroying the
// state kills an encoder that is still running.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/command.hpp"

namespace pravelin {

// "clipforge-<host target triple>".
std::string encoder_file_name();

// The folders searched for the encoder, in order: the development copies
// (shell/binaries, fixed at build time unless the context names another),
// then the resource folder.
std::vector<std::filesystem::path> encoder_folders(const ShellContext& ctx);

// The first folder holding the encoder program (its metadata can be read).
std::optional<std::filesystem::path> encoder_path(
    const std::vector<std::filesystem::path>& folders);

class EncoderState {
 public:
  // With no folders, register_prores_commands fills them in from the context.
  explicit EncoderState(std::vector<std::filesystem::path> folders = {});
  ~EncoderState();  // kills an encoder that is still running
  EncoderState(const EncoderState&) = delete;
  EncoderState& operator=(const EncoderState&) = delete;

  void set_folders(std::vector<std::filesystem::path> folders);
  bool has_folders() const;

  bool available() const;
  Reply begin(std::uint32_t width, std::uint32_t height, std::uint32_t fps,
              const std::string& path);
  // `binary` tells whether the call carried a raw body rather than JSON.
  Reply frame(bool binary, const std::uint8_t* data, std::size_t size);
  Reply finish();
  Reply abort();

  // The running encoder's process id, if any (for tests and diagnostics).
  std::optional<pid_t> encoder_pid() const;

 private:
  struct Session {
    pid_t pid = -1;
    int input = -1;  // the encoder's standard input; -1 once closed
    int output = -1;
    int error = -1;
    std::uint64_t frames_written = 0;
    std::uint64_t frame_size = 0;
    std::string error_text;  // what the encoder wrote to standard error so far
  };
  static void kill_session(Session& s);

  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;
  std::optional<Session> session_;
  bool corrupted_ = false;
};

void register_prores_commands(CommandTable& table, ShellContext& ctx, EncoderState& state);

}  // namespace pravelin
