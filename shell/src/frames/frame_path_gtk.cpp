#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <string>

#include "common/gobject.hpp"
#include "frames/frame_path.hpp"

namespace pravelin {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpen = "pravelin-frames-open";
constexpr const char* kExtensionFile = "libpravelin-frames.so";

FrameTargets* g_targets = nullptr;
std::string g_folder;

// The page names the encoder; an older page sends no name and means ProRes.
Result<FrameInput> share(GVariant* parameters) {
  const char* name = "prores";
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    name = g_variant_get_string(parameters, nullptr);
  }
  const auto found = g_targets->find(name);
  if (found == g_targets->end()) {
    return fail(std::string("codificador desconhecido para o caminho de quadros: ") + name);
  }
  return found->second();
}

WebKitUserMessage* open_reply(GVariant* parameters) {
  auto shared = share(parameters);
  if (!shared) {
    return webkit_user_message_new(kOpen,
                                   g_variant_new("(ts)", std::uint64_t{0}, shared.error().c_str()));
  }
  GPtr<GUnixFDList> fds{g_unix_fd_list_new()};
  GErrorPtr error;
  // The list keeps its own duplicate; ours goes either way.
  const int index = g_unix_fd_list_append(fds.get(), shared->fd, out_error(error));
  ::close(shared->fd);
  if (index < 0) {
    return webkit_user_message_new(
        kOpen, g_variant_new("(ts)", std::uint64_t{0}, take_error(std::move(error)).c_str()));
  }
  return webkit_user_message_new_with_fd_list(kOpen, g_variant_new("(ts)", shared->frame_size, ""),
                                              fds.get());
}

gboolean on_message(WebKitWebContext*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kOpen) != 0) {
    return FALSE;
  }
  webkit_user_message_send_reply(message, open_reply(webkit_user_message_get_parameters(message)));
  return TRUE;
}

// A web context is about to start a web process: the moment WebKit documents
// for naming the extension folder. Runs for every context, once per process.
gboolean on_initialize(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  auto* context = WEBKIT_WEB_CONTEXT(g_value_get_object(&values[0]));
  if (g_object_get_data(G_OBJECT(context), kOpen) == nullptr) {
    g_object_set_data(G_OBJECT(context), kOpen, GINT_TO_POINTER(1));
    webkit_web_context_set_web_extensions_directory(context, g_folder.c_str());
    g_signal_connect(context, "user-message-received", G_CALLBACK(on_message), nullptr);
  }
  return TRUE;  // stay installed for later contexts
}

}  // namespace

fs::path frame_extension_folder(const fs::path& program_folder) {
  const char* chosen = g_getenv("PRAVELIN_WEBEXT_DIR");
  const fs::path folder =
      chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : program_folder / "webext";
  std::error_code ec;
  return fs::is_regular_file(folder / kExtensionFile, ec) ? folder : fs::path();
}

void install_frame_path(FrameTargets targets, const fs::path& program_folder) {
  if (g_strcmp0(g_getenv("PRAVELIN_FRAME_PATH"), "ipc") == 0 || g_targets != nullptr) {
    return;
  }
  const fs::path folder = frame_extension_folder(program_folder);
  if (folder.empty()) {
    return;  // without the extension every frame goes through the command
  }
  g_targets = new FrameTargets(std::move(targets));  // lives as long as the shell
  g_folder = folder.string();
  GTypeClass* type = static_cast<GTypeClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT));
  g_signal_add_emission_hook(g_signal_lookup("initialize-web-extensions", WEBKIT_TYPE_WEB_CONTEXT),
                             0, on_initialize, nullptr, nullptr);
  g_type_class_unref(type);
}

}  // namespace pravelin
