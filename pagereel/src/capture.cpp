/*
 * Loads a web page in an offscreen WebKitGTK view and returns the whole document as one opaque
 * BGRA image. capture_page sets up a Session, connects it to the view's signals and runs a GLib
 * main loop, in which the callbacks hand control along: load finished, probe repeated until the
 * page settles, short pause, snapshot. Success and failure both end in Session::finish(), which
 * stops the loop. capture_page then takes everything down, picks a background from the probe's
 * last answer and has flatten() draw the final image.
 */
#include "capture.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/gobject.hpp"

namespace pagereel {

namespace {

// How long a page may take to load, and then to settle its fonts and images.
constexpr guint kLoadTimeoutSeconds = 45;
// Running out of polls is no error: after about 8 seconds plus the scripts' own time, the page is
// photographed as it stands.
constexpr int kSettleMaxPolls = 80;  // × 100 ms
// Waited before the snapshot in either case, whether the page has settled or the polls have run
// out.
constexpr guint kSettlePauseMs = 300;
// Cairo image surfaces cannot be taller than this.
constexpr int kMaxPageHeight = 32000;

// Makes lazy images load now (the whole document is photographed at once),
// cuts a document taller than the recording can hold to `CAP` CSS pixels (so
// the snapshot stays within memory), and reports whether everything has
// settled, and the page's background.
constexpr const char* kProbeScript = R"JS((() => {
  for (const img of document.images) if (img.loading === "lazy") img.loading = "eager";
  const root = document.documentElement;
  if (root.scrollHeight > CAP) {
    for (const e of [root, document.body]) {
      if (!e) continue;
      e.style.setProperty("height", "CAPpx", "important");
      e.style.setProperty("overflow", "hidden", "important");
    }
  }
  const ready = document.readyState === "complete" && document.fonts.status === "loaded" &&
    Array.from(document.images).every((i) => i.complete);
  const colour = (e) => (e ? getComputedStyle(e).backgroundColor : "");
  return [ready ? "1" : "0", colour(root), colour(document.body)].join("|");
})())JS";

// The limit is in device pixels while the script measures CSS pixels, hence the division: a scale
// of 2 gives 32000 / 2 - 100 = 15900. The scale must be above 0.
std::string probe_script(double scale) {
  // A little room for the body's margins.
  const std::string cap = std::to_string(static_cast<int>(kMaxPageHeight / scale) - 100);
  std::string script = kProbeScript;
  // The search resumes where the number was put in, and digits cannot contain the marker, so the
  // loop ends. CAPpx becomes 15900px.
  for (size_t at = script.find("CAP"); at != std::string::npos; at = script.find("CAP", at)) {
    script.replace(at, 3, cap);
  }
  return script;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The state that the callbacks share; each gets it through its `data` pointer. It lives on
// capture_page's stack while the main loop runs.
struct Session {
  const Options* options = nullptr;
  GMainLoop* loop = nullptr;
  WebKitWebView* view = nullptr;
  std::string error;
  bool finished = false;
  // Set at the first finished load, so that a later one does not start a second chain of polls.
  bool loaded = false;
  int polls = 0;
  std::string probe;    // the settling script
  // Three fields split by bars, ready flag, root colour and body colour, such as 1|rgb(255, 255,
  // 255)|rgba(0, 0, 0, 0).
  std::string colours;  // the probe's last answer
  Surface snapshot;
  // For both ids 0 means that nothing is pending. A timer callback clears its id before it removes
  // itself, because GLib complains when a source that is gone is removed again.
  guint timeout_id = 0;
  guint poll_id = 0;

  // The first outcome wins: if the page's process ends after a load error, the message still tells
  // of the load error.
  void fail(std::string message) {
    if (finished) return;
    error = std::move(message);
    finish();
  }
  void finish() {
    finished = true;
    g_main_loop_quit(loop);
  }
};

// Returns false for a fully transparent colour or a text in another form and leaves `out`
// untouched, so the caller can try the next element. Partial transparency is dropped: rgba(10, 20,
// 30, 0.5) gives the bytes 30, 20, 10, 255.
bool parse_colour(const std::string& css, std::uint8_t out[4]) {
  double r = 0, g = 0, b = 0, a = 1;
  int n = std::sscanf(css.c_str(), "rgba(%lf, %lf, %lf, %lf)", &r, &g, &b, &a);
  // An rgb() text fails the first pattern before any number is read, so `a` still has its 1 here.
  if (n < 4) n = std::sscanf(css.c_str(), "rgb(%lf, %lf, %lf)", &r, &g, &b);
  if (n < 3 || a <= 0.0) return false;
  auto to_byte = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  out[0] = to_byte(b);
  out[1] = to_byte(g);
  out[2] = to_byte(r);
  out[3] = 255;
  return true;
}

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  auto* s = static_cast<Session*>(data);
  pravelin::GErrorPtr err;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result,
                                                                 pravelin::out_error(err));
  if (!surface) {
    s->fail(std::string("falha ao fotografar a página: ") + (err ? err->message : "?"));
    return;
  }
  // The finish call hands its reference to the caller, and the Session takes it over here.
  s->snapshot.reset(surface);
  s->finish();
}

gboolean take_snapshot(gpointer data) {
  auto* s = static_cast<Session*>(data);
  // The session may have failed during the pause, for instance because the page's process ended.
  if (!s->finished) {
    webkit_web_view_get_snapshot(s->view, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot, s);
  }
  return G_SOURCE_REMOVE;
}

// Declared ahead because on_probe schedules poll_settled, which in turn starts the script that
// ends in on_probe.
gboolean poll_settled(gpointer data);

void on_probe(GObject* source, GAsyncResult* result, gpointer data) {
  auto* s = static_cast<Session*>(data);
  pravelin::GErrorPtr err;
  const pravelin::GPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(
      WEBKIT_WEB_VIEW(source), result, pravelin::out_error(err)));
  bool ready = false;
  if (value) {
    const pravelin::GCharPtr text(jsc_value_to_string(value.get()));
    s->colours = text ? text.get() : "";
    ready = s->colours.starts_with("1");
  } else if (err) {
    ready = true;  // a page that forbids scripts is photographed as it is
  }
  if (s->finished) return;
  // The counter moves only on an unsettled answer, and the 80th of these goes on to the snapshot.
  if (ready || ++s->polls >= kSettleMaxPolls) {
    g_timeout_add(kSettlePauseMs, take_snapshot, s);
  } else {
    s->poll_id = g_timeout_add(100, poll_settled, s);
  }
}

gboolean poll_settled(gpointer data) {
  auto* s = static_cast<Session*>(data);
  s->poll_id = 0;
  if (!s->finished) {
    // A length of -1 tells WebKit that the script ends at its NUL. The call returns at once, and
    // the answer arrives in on_probe.
    webkit_web_view_evaluate_javascript(s->view, s->probe.c_str(), -1, nullptr, nullptr, nullptr,
                                        on_probe, s);
  }
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* s = static_cast<Session*>(data);
  if (event != WEBKIT_LOAD_FINISHED || s->finished || s->loaded) return;
  s->loaded = true;
  WebKitWebResource* main = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
  const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
  if (status == 0) {  // no answer at all, e.g. a port the engine refuses to use
    s->fail("não foi possível abrir " + s->options->url + ": sem resposta do servidor");
    return;
  }
  if (status >= 400) {
    s->fail("a página respondeu com o status HTTP " + std::to_string(status) + ": " +
            s->options->url);
    return;
  }
  // The load limit ends here, and from now on the poll count bounds the wait. The id is cleared so
  // that capture_page does not remove the timer again.
  if (s->timeout_id) {
    g_source_remove(s->timeout_id);
    s->timeout_id = 0;
  }
  // Called directly, so the first probe starts without the 100 ms wait.
  poll_settled(s);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* s = static_cast<Session*>(data);
  s->fail(std::string("não foi possível abrir ") + (uri ? uri : s->options->url.c_str()) + ": " +
          (error ? error->message : "erro desconhecido"));
  return TRUE;  // no error page
}

gboolean on_tls_error(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                      gpointer data) {
  auto* s = static_cast<Session*>(data);
  s->fail(std::string("certificado TLS inválido: ") + (uri ? uri : ""));
  return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<Session*>(data)->fail("o processo da página terminou inesperadamente");
}

gboolean on_timeout(gpointer data) {
  auto* s = static_cast<Session*>(data);
  s->timeout_id = 0;
  s->fail("a página não terminou de carregar em " + std::to_string(kLoadTimeoutSeconds) +
          " s: " + s->options->url);
  return G_SOURCE_REMOVE;
}

// Puts the snapshot on an opaque page-coloured canvas exactly `width` pixels
// wide; the snapshot's own width can differ by a rounding pixel.
pravelin::Result<PageImage> flatten(cairo_surface_t* snapshot, int width,
                                    const std::uint8_t background[4]) {
  const int sw = cairo_image_surface_get_width(snapshot);
  const int sh = cairo_image_surface_get_height(snapshot);
  if (sw <= 0 || sh <= 0) return pravelin::fail("a página não tem conteúdo para gravar");
  // One factor serves both directions to keep the proportions. A snapshot of 1081 × 5000 for a
  // width of 1080 gives a height of 4995. The clamp keeps at least one row and stays within what
  // cairo can hold.
  const double factor = static_cast<double>(width) / sw;
  const int height = std::clamp(static_cast<int>(std::lround(sh * factor)), 1, kMaxPageHeight);

  PageImage image;
  image.width = width;
  image.height = height;
  std::memcpy(image.background, background, 4);
  Surface canvas(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  // cairo reports a failed creation through the surface's status and not through a null pointer.
  if (cairo_surface_status(canvas.get()) != CAIRO_STATUS_SUCCESS) {
    return pravelin::fail("página grande demais para gravar");
  }
  cairo_t* cr = cairo_create(canvas.get());
  // The background is stored as blue, green, red, so red is at index 2. It is painted before the
  // snapshot and shows through wherever that is transparent.
  cairo_set_source_rgb(cr, background[2] / 255.0, background[1] / 255.0, background[0] / 255.0);
  cairo_paint(cr);
  cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, snapshot, 0, 0);
  // The filter belongs to the current source pattern, so it can be set only after the snapshot has
  // become the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Drawing still pending must reach memory before the pixels are read directly.
  cairo_surface_flush(canvas.get());

  const int stride = cairo_image_surface_get_stride(canvas.get());
  const std::uint8_t* data = cairo_image_surface_get_data(canvas.get());
  image.bgra.resize(static_cast<size_t>(width) * height * 4);
  // Rows are copied one at a time because cairo's stride may be longer than width × 4. RGB24
  // leaves the fourth byte undefined, so it is set to 255.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.bgra.data() + static_cast<size_t>(y) * width * 4;
    std::memcpy(row, data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) row[x * 4 + 3] = 255;
  }
  return image;
}

}  // namespace

pravelin::Result<PageImage> capture_page(const Options& options) {
  // Unlike gtk_init, this returns false when there is no display instead of ending the program.
  if (!gtk_init_check(nullptr, nullptr)) {
    return pravelin::fail("não há tela disponível para desenhar a página");
  }
  Session s;
  s.options = &options;
  s.probe = probe_script(options.scale);
  s.loop = g_main_loop_new(nullptr, FALSE);

  // An ephemeral manager keeps cookies and caches in memory only, so one capture does not affect
  // the next.
  pravelin::GPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
  pravelin::GPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  // The context can be given only at construction, so it is passed as a property here.
  s.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(s.view);
  webkit_settings_set_media_playback_requires_user_gesture(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // The viewport is `width` CSS pixels wide: a window of width × scale device
  // pixels showing the page at a zoom of `scale`. Its height is the part of
  // the screen below the safe area, so a page that fits the screen is still.
  webkit_web_view_set_zoom_level(s.view, options.scale);

  GtkWidget* window = gtk_offscreen_window_new();
  gtk_widget_set_size_request(GTK_WIDGET(s.view), options.pixel_width(),
                              options.pixel_height() - options.pixel_safe_top());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(s.view));
  gtk_widget_show_all(window);

  // The handlers are connected before the load starts, so that none of its events is missed.
  g_signal_connect(s.view, "load-changed", G_CALLBACK(on_load_changed), &s);
  g_signal_connect(s.view, "load-failed", G_CALLBACK(on_load_failed), &s);
  g_signal_connect(s.view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), &s);
  g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &s);
  s.timeout_id = g_timeout_add_seconds(kLoadTimeoutSeconds, on_timeout, &s);

  webkit_web_view_load_uri(s.view, options.url.c_str());
  // Blocks until finish() quits the loop.
  g_main_loop_run(s.loop);

  // The timers and signal handlers hold the address of `s`. The handlers are disconnected before
  // the window is destroyed, so that signals from its teardown do not reach them.
  if (s.timeout_id) g_source_remove(s.timeout_id);
  if (s.poll_id) g_source_remove(s.poll_id);
  g_signal_handlers_disconnect_by_data(s.view, &s);
  Surface snapshot = std::move(s.snapshot);
  gtk_widget_destroy(window);
  context.reset();
  data.reset();
  g_main_loop_unref(s.loop);

  if (!s.error.empty()) return pravelin::fail(s.error);
  if (!snapshot) return pravelin::fail("falha ao fotografar a página");

  // The canvas colour comes from the root element, else from the body.
  std::uint8_t background[4] = {255, 255, 255, 255};
  const std::string& c = s.colours;
  // `a` and `b` are the two bars. If the first is missing, `b` becomes npos as well, so an empty
  // answer, as from a page that forbids scripts, keeps the white background.
  const size_t a = c.find('|'), b = a == std::string::npos ? a : c.find('|', a + 1);
  if (b != std::string::npos) {
    // A transparent root falls through to the body, and if that is transparent too, the white
    // stays.
    if (!parse_colour(c.substr(a + 1, b - a - 1), background)) {
      parse_colour(c.substr(b + 1), background);
    }
  }
  return flatten(snapshot.get(), options.pixel_width(), background);
}

}  // namespace pagereel
