// The four URL schemes of our web context: the command bridge (ipc), the
// embedded interface (app), home-folder files (asset) and export previews.
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/result.hpp"
#include "lib/paths.hpp"
#include "platform/glib_util.hpp"
#include "platform/shell.hpp"

namespace pravelin::platform {

namespace {

// A request body larger than this is refused rather than read into memory.
constexpr std::size_t kMaxBody = std::size_t{512} * 1024 * 1024;

// Reads the whole request body, or says why it cannot.
Result<Bytes> read_body(WebKitURISchemeRequest* request) {
  const GPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  Bytes out;
  if (stream == nullptr) {
    return out;
  }
  // With a known length the body is read straight into a buffer of its size.
  std::size_t expected = 0;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    const goffset length = soup_message_headers_get_content_length(headers);
    if (length > 0 && static_cast<std::size_t>(length) <= kMaxBody) {
      expected = static_cast<std::size_t>(length);
    }
  }
  out.resize(expected > 0 ? expected + 1 : 65536);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (used > kMaxBody) {
        return fail("corpo maior que 512 MiB");
      }
      out.resize(used * 2);
    }
    GErrorPtr error;
    const gssize n = g_input_stream_read(stream.get(), out.data() + used, out.size() - used,
                                         nullptr, out_error(error));
    if (n < 0) {
      return fail(error != nullptr ? error->message : "erro de leitura");
    }
    if (n == 0) {
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return out;
}

// PRAVELIN_TRACE_IPC=1 prints where each call's time goes.
bool trace_ipc() {
  static const bool on = g_getenv("PRAVELIN_TRACE_IPC") != nullptr;
  return on;
}
// When the shell last answered a call (main thread only): the gap until the
// next call arrives is the page's and WebKit's share of a round trip.
gint64 last_answer_us = 0;

std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) {
    return {};
  }
  const char* value = soup_message_headers_get_one(headers, name);
  return value != nullptr ? value : "";
}

void finish_empty(WebKitURISchemeRequest* request, int status) {
  finish_request(request, status, "text/plain", std::string(), {});
}

}  // namespace

void Shell::handle_ipc(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && std::strcmp(method, "OPTIONS") == 0) {
    // CORS preflight from a development origin.
    if (trace_ipc()) {
      std::fprintf(stderr, "[ipc] preflight %s\n", webkit_uri_scheme_request_get_path(request));
    }
    finish_request(request, 204, "text/plain", std::string(),
                   {{"Access-Control-Allow-Methods", "POST"},
                    {"Access-Control-Allow-Headers", "Content-Type, Pravelin-Args"},
                    {"Access-Control-Max-Age", "600"}});
    return;
  }
  auto responder = std::make_shared<Responder>(request);
  std::function<void(Reply)> answer = [responder](Reply reply) {
    responder->reply(std::move(reply));
  };

  Invocation inv;
  const char* path = webkit_uri_scheme_request_get_path(request);
  inv.command = paths::command_from_ipc_path(path != nullptr ? path : "");

  const gint64 t0 = g_get_monotonic_time();
  auto read = read_body(request);
  if (!read) {
    answer(Reply::fail("não foi possível ler a chamada " + inv.command + ": " + read.error()));
    return;
  }
  Bytes body = *std::move(read);
  if (trace_ipc()) {
    std::fprintf(
        stderr, "[ipc] %s: arrived %.2f ms after the last answer; body %zu bytes read in %.2f ms\n",
        inv.command.c_str(),
        last_answer_us > 0 ? static_cast<double>(t0 - last_answer_us) / 1000.0 : 0.0, body.size(),
        static_cast<double>(g_get_monotonic_time() - t0) / 1000.0);
  }
  const std::string content_type = paths::ascii_lower(header(request, "Content-Type"));
  if (content_type.rfind("application/octet-stream", 0) == 0) {
    inv.binary = true;
    inv.body = std::move(body);
    // Binary calls may carry named arguments in a header (file writes).
    const std::string extra = header(request, "Pravelin-Args");
    if (!extra.empty()) {
      Json args = Json::parse(paths::percent_decode(extra), nullptr, false);
      if (!args.is_object()) {
        answer(Reply::fail("argumentos inválidos na chamada " + inv.command));
        return;
      }
      inv.args = std::move(args);
    }
  } else if (!body.empty()) {
    Json args = Json::parse(body.begin(), body.end(), nullptr, false);
    if (args.is_discarded()) {
      answer(Reply::fail("corpo JSON inválido na chamada " + inv.command));
      return;
    }
    inv.args = std::move(args);
  }

  if (trace_ipc()) {
    const std::string name = inv.command;
    answer = [responder, name, t0](Reply reply) {
      const gint64 t1 = g_get_monotonic_time();
      responder->reply(std::move(reply));
      last_answer_us = g_get_monotonic_time();
      std::fprintf(stderr, "[ipc] %s: answered %.2f ms after the body arrived (finish %.2f ms)\n",
                   name.c_str(), static_cast<double>(g_get_monotonic_time() - t0) / 1000.0,
                   static_cast<double>(g_get_monotonic_time() - t1) / 1000.0);
    };
  }
  // dispatch() leaves `inv` untouched when the name is not in its table.
  if (dispatcher_ != nullptr && dispatcher_->dispatch(std::move(inv), answer)) {
    return;
  }

  auto plugin = plugins_.find(inv.command);  // NOLINT(bugprone-use-after-move)
  if (plugin == plugins_.end()) {
    answer(Reply::fail(unknown_command_error(inv.command)));
    return;
  }
  Window* caller = window_of(responder->web_view());
  PluginCall call{inv, caller != nullptr ? caller->label : std::string(), answer};
  try {
    plugin->second(call);
  } catch (const std::exception& e) {
    answer(Reply::fail("erro interno em " + inv.command + ": " + e.what()));
  }
}

void Shell::handle_app(WebKitURISchemeRequest* request) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  std::string path = paths::percent_decode(raw != nullptr ? raw : "/");
  if (path.empty() || path == "/") {
    path = "/index.html";
  }
  if (path.find("/../") != std::string::npos || paths::holds_nul(path)) {
    finish_empty(request, 404);
    return;
  }
  const std::string resource = "/app" + path;
  const GBytesPtr bytes(
      g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (bytes == nullptr) {
    if (path == "/index.html") {
      finish_request(request, 200, "text/html; charset=utf-8",
                     std::string("<!doctype html><meta charset=utf-8><title>Pravelin</title>"
                                 "<p>A interface não foi embutida neste programa: rode "
                                 "<code>make run</code>.</p>"),
                     {});
    } else {
      finish_empty(request, 404);
    }
    return;
  }
  const GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  finish_request_stream(request, 200, paths::content_type_for(path), stream.get(),
                        static_cast<gint64>(g_bytes_get_size(bytes.get())), {});
}

void Shell::handle_asset(WebKitURISchemeRequest* request) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  const std::string decoded = paths::percent_decode(raw != nullptr ? raw : "/");
  const char* home = std::getenv("HOME");
  auto resolved = paths::resolve_inside(decoded, home != nullptr ? home : "");
  // The shell's own data folder (downloaded models, factory wallpapers) is
  // served wherever XDG_DATA_HOME puts it: exports running side by side each
  // get a folder of their own, usually outside HOME.
  if (!resolved && !ctx_.data_dir.empty()) {
    resolved = paths::resolve_inside(decoded, ctx_.data_dir.string());
  }
  if (!resolved) {
    finish_empty(request, 403);
    return;
  }
  const GPtr<GFile> file(g_file_new_for_path(resolved->c_str()));
  const GPtr<GFileInfo> info(g_file_query_info(
      file.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
      G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  GPtr<GFileInputStream> stream;
  if (info != nullptr && g_file_info_get_file_type(info.get()) == G_FILE_TYPE_REGULAR) {
    stream.reset(g_file_read(file.get(), nullptr, nullptr));
  }
  if (stream == nullptr) {
    finish_empty(request, 404);
  } else {
    finish_request_stream(request, 200, paths::content_type_for(resolved->string()),
                          G_INPUT_STREAM(stream.get()), g_file_info_get_size(info.get()), {});
  }
}

namespace {

// A response body pulled piece by piece, on GIO's worker threads, as WebKit
// reads it. WebKit stops reading (and drops the stream) when the page aborts
// the request; the shell's closing stops every read still going.
struct PullStream {
  GInputStream parent;
  BodyPull* pull;
  GCancellable* closing;
};
struct PullStreamClass {
  GInputStreamClass parent_class;
};

// NOLINTNEXTLINE: GObject's type boilerplate
G_DEFINE_TYPE(PullStream, pull_stream, G_TYPE_INPUT_STREAM)

// One read hands over at most this much, so memory stays bounded whatever the file's size.
constexpr gsize kPullPiece = gsize{1} << 20;

gssize pull_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                        GError** error) {
  auto* self = reinterpret_cast<PullStream*>(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error) ||
      g_cancellable_set_error_if_cancelled(self->closing, error)) {
    return -1;
  }
  const long long n =
      (*self->pull)(static_cast<std::uint8_t*>(buffer), std::min(count, kPullPiece));
  if (n < 0) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "falha ao ler o arquivo");
    return -1;
  }
  return static_cast<gssize>(n);
}

void pull_stream_finalize(GObject* object) {
  auto* self = reinterpret_cast<PullStream*>(object);
  delete self->pull;  // closes the file
  g_clear_object(&self->closing);
  G_OBJECT_CLASS(pull_stream_parent_class)->finalize(object);
}

void pull_stream_class_init(PullStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = pull_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = pull_stream_read;
}

void pull_stream_init(PullStream* self) {
  self->pull = nullptr;
  self->closing = nullptr;
}

GInputStream* pull_stream_new(BodyPull pull, GCancellable* closing) {
  auto* self = static_cast<PullStream*>(g_object_new(pull_stream_get_type(), nullptr));
  self->pull = new BodyPull(std::move(pull));
  self->closing = G_CANCELLABLE(g_object_ref(closing));
  return G_INPUT_STREAM(self);
}

// One preview request on its way through a task of GLib's worker pool.
struct PreviewWork {
  PreviewHandler handler;
  std::string uri;
  std::optional<std::string> range;
  SchemeResponse response;
  int* running;
};

void prepare_preview(GTask* task, gpointer, gpointer data, GCancellable* closing) {
  auto* work = static_cast<PreviewWork*>(data);
  if (!g_cancellable_is_cancelled(closing)) {
    work->response = work->handler(work->uri, work->range);
  }
  g_task_return_boolean(task, TRUE);
}

// Back on the main thread, where WebKit wants the answer.
void answer_preview(GObject*, GAsyncResult* result, gpointer request_ptr) {
  GPtr<WebKitURISchemeRequest> request{static_cast<WebKitURISchemeRequest*>(request_ptr)};
  GCancellable* closing = g_task_get_cancellable(G_TASK(result));
  auto* work = static_cast<PreviewWork*>(g_task_get_task_data(G_TASK(result)));
  --*work->running;
  if (g_cancellable_is_cancelled(closing)) {
    GErrorPtr error{
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "o Pravelin foi fechado")};
    webkit_uri_scheme_request_finish_error(request.get(), error.get());
    return;
  }
  std::string content_type;
  Headers rest;
  for (auto& [key, value] : work->response.headers) {
    if (g_ascii_strcasecmp(key.c_str(), "Content-Type") == 0) {
      content_type = value;
    } else {
      rest.emplace_back(key, value);
    }
  }
  if (!work->response.pull) {
    finish_request(request.get(), work->response.status, content_type, std::string(), rest);
    return;
  }
  const GPtr<GInputStream> stream(pull_stream_new(std::move(work->response.pull), closing));
  finish_request_stream(request.get(), work->response.status, content_type, stream.get(),
                        static_cast<gint64>(work->response.length), rest);
}

}  // namespace

void Shell::handle_preview(WebKitURISchemeRequest* request) {
  if (!preview_handler_ || g_cancellable_is_cancelled(closing_.get())) {
    finish_empty(request, 404);
    return;
  }
  auto* work = new PreviewWork{preview_handler_, {}, {}, {}, &previews_running_};
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  work->uri = uri != nullptr ? uri : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* value = soup_message_headers_get_one(headers, "Range")) {
      work->range = value;
    }
  }
  // The file is opened on GLib's worker pool and read from there as WebKit
  // takes the body; the shell's cancellable stops every read when it closes.
  GPtr<GTask> task{g_task_new(nullptr, closing_.get(), answer_preview, g_object_ref(request))};
  g_task_set_task_data(task.get(), work, [](gpointer w) { delete static_cast<PreviewWork*>(w); });
  ++previews_running_;
  g_task_run_in_thread(task.get(), prepare_preview);
}

void Shell::finish_previews() {
  g_cancellable_cancel(closing_.get());
  while (previews_running_ > 0) {
    g_main_context_iteration(nullptr, TRUE);
  }
}

}  // namespace pravelin::platform
