// The direct frame path, UI-process side. The web-process extension in
// shell/webext/ gives the app page `window.__PRAVELIN_FRAMES__`; when the page
// opens it during a ProRes export, the extension asks for the encoder's input
// here (a "pravelin-frames-open" message) and gets a duplicate of that pipe's
// descriptor back. Frames then go from the page's own buffer into the encoder,
// with no copy through the `ipc` scheme. The "prores_*" commands stay the
// fallback and keep the session: begin, finish, abort and the error texts.
//
// PRAVELIN_FRAME_PATH=ipc turns the direct path off (comparisons and tests).
#pragma once

#include <filesystem>

namespace pravelin {

class EncoderState;

// The folder the web-process extension is loaded from, or empty when none is
// there: PRAVELIN_WEBEXT_DIR, else `webext/` beside the program.
std::filesystem::path frame_extension_folder(const std::filesystem::path& program_folder);

// Installs the path for every web context the shell creates; call once, before
// the windows exist. `encoder` must outlive the shell.
void install_frame_path(EncoderState& encoder, const std::filesystem::path& program_folder);

}  // namespace pravelin
