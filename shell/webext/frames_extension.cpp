// The web-process half of the direct frame path (the UI half is
// shell/src/frames/). It gives the main frame of every page of the shell
// `window.__PRAVELIN_FRAMES__`:
//
//   open(done)          asks the UI process for the running ProRes encoder's input
//   openFor(name, done) the same for the encoder named ("prores", "h264", "vp9")
//   write(frame, done)  writes an ArrayBuffer or typed array, in place, to it
//   writeFrame(header, frame, done)
//                       the same after a small header (copied; the frame is not)
//   close(done)         closes this process's end after the queued writes
//
// `done(error)` is called on the page's thread with null or an error text.
// Writes run one at a time, in order, on a thread of their own, so the page
// renders the next frame while this one drains into the pipe; the page keeps
// the frame unchanged until `done`. No byte is copied on the way: the writer
// reads the JavaScript buffer where it lies.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "common/gobject.hpp"

namespace {

constexpr const char* kOpen = "pravelin-frames-open";

// One piece of work for the writer thread; `value` and `done` are JavaScript
// values held (and released) on the page's thread only.
struct Job {
  enum class Kind { Write, Close } kind;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::string header;  // written before `data`
  pravelin::GPtr<JSCValue> value;
  pravelin::GPtr<JSCValue> done;
  std::string error;  // filled in by the writer
};

class Writer {
 public:
  Writer() : thread_([this] { run(); }) { thread_.detach(); }

  // Page thread.
  void set_output(int fd, std::uint64_t frame_size) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
    frame_size_ = frame_size;
  }
  std::uint64_t frame_size() const {
    std::lock_guard lock(mutex_);
    return frame_size_;
  }
  void push(Job* job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(job);
    }
    wake_.notify_one();
  }

 private:
  void run() {
    // A closed encoder must give EPIPE here, never end the web process.
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
    for (;;) {
      Job* job;
      int fd;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = jobs_.front();
        jobs_.pop_front();
        fd = fd_;
        if (job->kind == Job::Kind::Close) {
          fd_ = -1;
          frame_size_ = 0;
        }
      }
      if (job->kind == Job::Kind::Close) {
        if (fd >= 0) {
          ::close(fd);
        }
      } else if (fd < 0) {
        job->error = "entrada do codificador fechada";
      } else {
        job->error = write_all(fd, reinterpret_cast<const std::uint8_t*>(job->header.data()),
                               job->header.size(), pipe_set);
        if (job->error.empty()) {
          job->error = write_all(fd, job->data, job->size, pipe_set);
        }
      }
      // Below the page's own events (WebKit dispatches its messages, network answers
      // and timers at idle priorities too): anything higher lets a fast export loop
      // starve them, so a click on "Cancelar" would wait for the last frame.
      g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, finish, job, nullptr);
    }
  }

  static std::string write_all(int fd, const std::uint8_t* data, std::size_t size,
                               const sigset_t& pipe_set) {
    while (size > 0) {
      const ssize_t n = ::write(fd, data, size);
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        const int e = errno;
        if (e == EPIPE) {
          const struct timespec zero {};
          while (::sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
          }
        }
        return std::strerror(e);
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return {};
  }

  // Back on the page's thread: answer and let go of the JavaScript values.
  static gboolean finish(gpointer data) {
    auto* job = static_cast<Job*>(data);
    answer(job->done.get(), job->error);
    delete job;
    return G_SOURCE_REMOVE;
  }

 public:
  static void answer(JSCValue* done, const std::string& error) {
    if (!jsc_value_is_function(done)) {
      return;
    }
    const pravelin::GPtr<JSCValue> result(
        error.empty()
            ? jsc_value_function_call(done, JSC_TYPE_VALUE,
                                      jsc_value_new_null(jsc_value_get_context(done)), G_TYPE_NONE)
            : jsc_value_function_call(done, G_TYPE_STRING, error.c_str(), G_TYPE_NONE));
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job*> jobs_;
  int fd_ = -1;
  std::uint64_t frame_size_ = 0;
  std::thread thread_;
};

WebKitWebExtension* g_extension = nullptr;
Writer* g_writer = nullptr;

void on_open_reply(GObject* source, GAsyncResult* result, gpointer data) {
  const pravelin::GPtr<JSCValue> done(static_cast<JSCValue*>(data));
  pravelin::GErrorPtr error;
  const pravelin::GPtr<WebKitUserMessage> reply(webkit_web_extension_send_message_to_context_finish(
      WEBKIT_WEB_EXTENSION(source), result, pravelin::out_error(error)));
  std::string failure;
  if (!reply) {
    failure = error ? error->message : "sem resposta do aplicativo";
  } else {
    guint64 frame_size = 0;
    const char* text = "";
    g_variant_get(webkit_user_message_get_parameters(reply.get()), "(t&s)", &frame_size, &text);
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply.get());
    if (*text != '\0') {
      failure = text;
    } else if (fds == nullptr || g_unix_fd_list_get_length(fds) != 1) {
      failure = "entrada do codificador fechada";
    } else {
      // A close-on-exec duplicate.
      const int fd = g_unix_fd_list_get(fds, 0, pravelin::out_error(error));
      if (fd < 0) {
        failure = error ? error->message : "entrada do codificador fechada";
      } else {
        g_writer->set_output(fd, frame_size);
      }
    }
  }
  Writer::answer(done.get(), failure);
}

void send_open(GVariant* parameters, JSCValue* done) {
  g_object_ref(done);
  webkit_web_extension_send_message_to_context(
      g_extension, webkit_user_message_new(kOpen, parameters), nullptr, on_open_reply, done);
}

void frames_open(JSCValue* done, gpointer) { send_open(nullptr, done); }

void frames_open_for(JSCValue* name, JSCValue* done, gpointer) {
  if (!jsc_value_is_string(name)) {
    Writer::answer(done, "codificador sem nome");
    return;
  }
  const pravelin::GCharPtr text(jsc_value_to_string(name));
  send_open(g_variant_new_string(text.get()), done);
}

// The bytes of an ArrayBuffer or typed array, where they lie; false for anything else.
bool bytes_of(JSCValue* value, const void** data, gsize* size) {
  if (jsc_value_is_array_buffer(value)) {
    *data = jsc_value_array_buffer_get_data(value, size);
    return true;
  }
  if (jsc_value_is_typed_array(value)) {
    gsize length = 0;
    *data = jsc_value_typed_array_get_data(value, &length);
    *size = jsc_value_typed_array_get_size(value);
    return true;
  }
  return false;
}

// A frame header is a few bytes; anything larger is not one.
constexpr gsize kMaxHeader = 256;

void queue_write(JSCValue* header, JSCValue* frame, JSCValue* done) {
  const void* data = nullptr;
  gsize size = 0;
  if (!bytes_of(frame, &data, &size)) {
    Writer::answer(done, "o quadro precisa vir como dado binário");
    return;
  }
  std::string head;
  if (header != nullptr) {
    const void* header_data = nullptr;
    gsize header_size = 0;
    if (!bytes_of(header, &header_data, &header_size) || header_size > kMaxHeader) {
      Writer::answer(done, "cabeçalho de quadro inválido");
      return;
    }
    head.assign(static_cast<const char*>(header_data), header_size);
  }
  const std::uint64_t expected = g_writer->frame_size();
  if (expected != 0 && size != expected) {
    Writer::answer(done, "quadro com " + std::to_string(size) + " bytes; esperados " +
                             std::to_string(expected));
    return;
  }
  auto* job = new Job{Job::Kind::Write,
                      static_cast<const std::uint8_t*>(data),
                      size,
                      std::move(head),
                      pravelin::g_ref(frame),
                      pravelin::g_ref(done),
                      {}};
  g_writer->push(job);
}

void frames_write(JSCValue* frame, JSCValue* done, gpointer) { queue_write(nullptr, frame, done); }

void frames_write_frame(JSCValue* header, JSCValue* frame, JSCValue* done, gpointer) {
  queue_write(header, frame, done);
}

void frames_close(JSCValue* done, gpointer) {
  g_writer->push(new Job{Job::Kind::Close, nullptr, 0, {}, nullptr, pravelin::g_ref(done), {}});
}

// Only the top frame of the shell's own pages gets the functions, as it gets
// the command bridge.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) {
    return;
  }
  const pravelin::GPtr<JSCContext> context(
      webkit_frame_get_js_context_for_script_world(frame, world));
  const pravelin::GPtr<JSCValue> api(jsc_value_new_object(context.get(), nullptr, nullptr));
  auto define = [&](const char* name, GCallback callback, guint arguments) {
    const pravelin::GPtr<JSCValue> fn(
        arguments == 1 ? jsc_value_new_function(context.get(), name, callback, nullptr, nullptr,
                                                G_TYPE_NONE, 1, JSC_TYPE_VALUE)
        : arguments == 2
            ? jsc_value_new_function(context.get(), name, callback, nullptr, nullptr, G_TYPE_NONE,
                                     2, JSC_TYPE_VALUE, JSC_TYPE_VALUE)
            : jsc_value_new_function(context.get(), name, callback, nullptr, nullptr, G_TYPE_NONE,
                                     3, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
    jsc_value_object_set_property(api.get(), name, fn.get());
  };
  define("open", G_CALLBACK(frames_open), 1);
  define("openFor", G_CALLBACK(frames_open_for), 2);
  define("write", G_CALLBACK(frames_write), 2);
  define("writeFrame", G_CALLBACK(frames_write_frame), 3);
  define("close", G_CALLBACK(frames_close), 1);
  jsc_context_set_value(context.get(), "__PRAVELIN_FRAMES__", api.get());
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_extension = extension;
  g_writer = new Writer();  // lives as long as the web process
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
