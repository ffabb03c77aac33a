#include "platform/glib_util.hpp"

#include <libsoup/soup.h>

#include <memory>

namespace pravelin::platform {

namespace {

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

bool names_header(const Headers& headers, const char* name) {
  for (const auto& [key, value] : headers) {
    if (g_ascii_strcasecmp(key.c_str(), name) == 0) {
      return true;
    }
  }
  return false;
}

void finish_with_bytes(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                       GBytesPtr bytes, const Headers& headers) {
  const GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  finish_request_stream(request, status, content_type, stream.get(),
                        static_cast<gint64>(g_bytes_get_size(bytes.get())), headers);
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) {
    fn();
    return;
  }
  const GSourcePtr source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(source.get(), run_posted, new std::function<void()>(std::move(fn)),
                        free_posted);
  g_source_attach(source.get(), g_main_context_default());
}

void unref_on_main(gpointer object) {
  if (object == nullptr) {
    return;
  }
  if (g_main_context_is_owner(g_main_context_default())) {
    GObjectUnref()(object);
    return;
  }
  post_to_main([object] { GObjectUnref()(object); });
}

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    std::string body, const Headers& headers) {
  auto* owned = new std::string(std::move(body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      owned));
  finish_with_bytes(request, status, content_type, std::move(bytes), headers);
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    Bytes body, const Headers& headers) {
  auto* owned = new Bytes(std::move(body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, owned));
  finish_with_bytes(request, status, content_type, std::move(bytes), headers);
}

void finish_request_stream(WebKitURISchemeRequest* request, int status,
                           const std::string& content_type, GInputStream* stream, gint64 length,
                           const Headers& headers) {
  const GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  if (!content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  }
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers given here replace the whole set, so the type goes in too.
  if (!content_type.empty()) {
    soup_message_headers_append(soup_headers, "Content-Type", content_type.c_str());
  }
  if (!names_header(headers, "Access-Control-Allow-Origin")) {
    soup_message_headers_append(soup_headers, "Access-Control-Allow-Origin", "*");
  }
  // Pages on our own origin read every header (Content-Range of previews).
  if (!names_header(headers, "Access-Control-Expose-Headers")) {
    soup_message_headers_append(soup_headers, "Access-Control-Expose-Headers", "*");
  }
  for (const auto& [key, value] : headers) {
    soup_message_headers_append(soup_headers, key.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace pravelin::platform
