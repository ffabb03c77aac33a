// Pure path and URL helpers shared by the shell's URL schemes and the bridge.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pravelin::paths {

// "%" + two hex digits (either case) becomes that byte; a "%" without two hex
// digits after it passes through unchanged. The result may be invalid UTF-8.
std::string percent_decode(std::string_view text);

// True when `path` is `root` or lies below it, comparing whole components of
// two already-normalised absolute paths ("/home/ana" does not contain "/home/anabel").
bool path_within(const std::filesystem::path& path, const std::filesystem::path& root);

// Resolves a decoded absolute path (symbolic links followed, "." and ".."
// removed) and returns it only if it exists and lies inside `home` (also
// resolved). Empty `home`, a relative path or a missing file give nothing.
std::optional<std::filesystem::path> resolve_inside(std::string_view decoded_path,
                                                    std::string_view home);

// The command name carried by an ipc URL path ("/prores_frame" or
// "/plugin%3Afs%7Cread_text_file"): the leading "/" dropped, then percent-decoded.
std::string command_from_ipc_path(std::string_view url_path);

// The content type served for a file name, chosen by its extension without
// regard to letter case; "application/octet-stream" when unknown.
std::string content_type_for(std::string_view file_name);

// Lower-cases ASCII letters only.
std::string ascii_lower(std::string_view text);

// The folder a file dialog opens in: the folder its proposed path names (an absolute file path
// for a save dialog, a folder for an open dialog), else the folder the user last chose a file
// in while it still exists, else the home folder. Never the program's working folder.
std::string dialog_start_folder(std::string_view default_path, bool save,
                                const std::string& last_folder, const std::string& home);

// The folder to remember after a dialog answered with `chosen`: the folder itself when a
// folder was asked for, else the chosen file's folder.
std::string dialog_answer_folder(const std::string& chosen, bool directory);

}  // namespace pravelin::paths
