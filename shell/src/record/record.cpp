#include "record/record.hpp"

#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "common/gobject.hpp"
#include "common/result.hpp"
#include "lib/lasting_thread.hpp"
#include "lib/text.hpp"

namespace pravelin {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& p) {
  std::error_code ec;
  (void)fs::status(p, ec);  // "exists" means its metadata can be read
  return !ec && fs::exists(p, ec);
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// Standard error as text, with invalid UTF-8 replaced.
std::string as_text(GBytes* bytes) {
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (!data || size == 0) return {};
  return utf8_lossy(std::string_view(data, size));
}

// The recorder dies with the shell (parent-death signal, sent when the
// lasting thread that forks it ends: with the process).
void child_setup(gpointer parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(GPOINTER_TO_INT(parent))) ::_exit(127);
}

// How a recorder that started ended.
struct Finished {
  bool timed_out = false;
  bool succeeded = false;  // exited with status 0
  std::string stderr_text;
};

struct Waiting {
  bool done = false;
  GBytes* err = nullptr;
};

void on_communicated(GObject* source, GAsyncResult* result, gpointer data) {
  auto* w = static_cast<Waiting*>(data);
  GBytes* out = nullptr;
  g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &out, &w->err, nullptr);
  GBytesPtr discarded(out);
  w->done = true;
}

struct Timer {
  GSubprocess* process;
  GCancellable* cancellable;
  bool fired = false;
};

gboolean on_time_limit(gpointer data) {
  auto* t = static_cast<Timer*>(data);
  t->fired = true;
  g_subprocess_force_exit(t->process);
  g_cancellable_cancel(t->cancellable);
  return G_SOURCE_REMOVE;
}

// Runs the recorder on this thread with a private main context, collecting its
// output in full, and kills it when it outlives the time limit. Fails with the
// reason when it could not be started.
Result<Finished> run_recorder(const fs::path& binary, const std::vector<std::string>& args,
                              std::chrono::milliseconds limit) {
  const GMainContextPtr context(g_main_context_new());
  g_main_context_push_thread_default(context.get());

  std::vector<const char*> argv;
  const std::string program = binary.string();
  argv.push_back(program.c_str());
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  GPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE |
      G_SUBPROCESS_FLAGS_STDIN_INHERIT)));
  g_subprocess_launcher_set_child_setup(launcher.get(), child_setup,
                                        GINT_TO_POINTER(static_cast<int>(::getpid())), nullptr);
  GErrorPtr error;
  // Forked on the lasting thread: its parent-death signal follows that thread.
  GSubprocess* spawned = nullptr;
  run_on_lasting_thread([&] {
    spawned = g_subprocess_launcher_spawnv(launcher.get(), argv.data(), out_error(error));
  });
  GPtr<GSubprocess> process(spawned);
  if (!process) {
    g_main_context_pop_thread_default(context.get());
    return fail("falha ao iniciar a gravação: " +
                (error ? take_error(std::move(error)) : std::string("erro desconhecido")));
  }

  GPtr<GCancellable> cancellable(g_cancellable_new());
  Waiting waiting;
  g_subprocess_communicate_async(process.get(), nullptr, cancellable.get(), on_communicated,
                                 &waiting);
  Timer timer{process.get(), cancellable.get()};
  const GSourcePtr source(g_timeout_source_new(static_cast<guint>(limit.count())));
  g_source_set_callback(source.get(), on_time_limit, &timer, nullptr);
  g_source_attach(source.get(), context.get());
  while (!waiting.done) g_main_context_iteration(context.get(), TRUE);
  g_source_destroy(source.get());

  // Reap it; after a kill this returns at once.
  g_subprocess_wait(process.get(), nullptr, nullptr);
  GBytesPtr err(waiting.err);
  Finished finished;
  finished.timed_out = timer.fired;
  finished.stderr_text = as_text(err.get());
  finished.succeeded = !timer.fired && g_subprocess_get_if_exited(process.get()) &&
                       g_subprocess_get_exit_status(process.get()) == 0;
  g_main_context_pop_thread_default(context.get());
  return finished;
}

}  // namespace

std::string recorder_file_name() { return std::string("pagereel-") + PRAVELIN_HOST_TRIPLE; }

std::optional<fs::path> record_binary(const ShellContext& ctx) {
  const fs::path dev =
      (ctx.binaries_dir.empty() ? fs::path(PRAVELIN_SOURCE_BINARIES_DIR) : ctx.binaries_dir) /
      recorder_file_name();
  if (is_file(dev)) return dev;
  if (!ctx.resource_dir.empty()) {
    const fs::path shipped = ctx.resource_dir / recorder_file_name();
    if (is_file(shipped)) return shipped;
  }
  return std::nullopt;
}

std::string scale_text(float scale) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, scale, std::chars_format::fixed);
  if (ec != std::errc()) return "1";
  return std::string(buffer, end);
}

fs::path recording_temp_path(const fs::path& folder) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  char name[96];
  std::snprintf(name, sizeof name, "pravelin-site-%d-%u-%08x.mp4", static_cast<int>(::getpid()),
                counter.fetch_add(1) + 1, static_cast<unsigned>(random()));
  return folder / name;
}

std::vector<std::string> recorder_arguments(const RecordRequest& r, const fs::path& output) {
  return {r.url,
          std::to_string(r.width),
          std::to_string(r.height),
          scale_text(r.scale),
          std::to_string(r.safe_top),
          output.string()};
}

Reply record_site(const RecordRequest& request, const RecordSettings& settings) {
  if (!request.url.starts_with("http://") && !request.url.starts_with("https://")) {
    return Reply::fail("o endereço precisa começar com http:// ou https://");
  }
  if (!settings.binary) return Reply::fail("gravador de sites não encontrado");

  const fs::path output = recording_temp_path(settings.temp_folder);
  const auto started =
      run_recorder(*settings.binary, recorder_arguments(request, output), settings.time_limit);
  if (!started) {
    remove_quietly(output);
    return Reply::fail(started.error());
  }
  const Finished& run = *started;
  if (!run.succeeded) {
    remove_quietly(output);
    if (run.timed_out) {
      return Reply::fail("a gravação passou de " +
                         std::to_string(settings.time_limit.count() / 1000) +
                         " s e foi interrompida");
    }
    std::string reason(trim(run.stderr_text));
    return Reply::fail(reason.empty() ? "não foi possível gravar o site" : reason);
  }

  std::ifstream in(output, std::ios::binary);
  if (!in) {
    remove_quietly(output);
    return Reply::fail("falha ao ler o vídeo: " + output.string() + " não pôde ser aberto");
  }
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const bool read_ok = !in.bad();
  in.close();
  remove_quietly(output);
  if (!read_ok) return Reply::fail("falha ao ler o vídeo: erro de leitura em " + output.string());
  if (bytes.empty()) return Reply::fail("falha ao ler o vídeo: o arquivo está vazio");
  std::fprintf(stderr, "[record_site] %zu bytes gravados\n", bytes.size());
  return Reply::binary_data(std::move(bytes));
}

void register_record_commands(CommandTable& table, ShellContext& ctx) {
  table.add("record_available", Runs::OnMain,
            [&ctx](const Invocation&) { return Reply::ok(record_binary(ctx).has_value()); });
  table.add("record_site", Runs::OnWorker, [&ctx](const Invocation& inv) {
    try {
      ArgReader args(inv);
      RecordRequest request;
      request.url = args.text("url");
      request.width = args.u32("width");
      request.height = args.u32("height");
      request.scale = args.f32("scale");
      request.safe_top = args.u32("safeTop");
      if (!args.ok()) return args.error();
      RecordSettings settings;
      settings.binary = record_binary(ctx);
      settings.temp_folder = g_get_tmp_dir();
      return record_site(request, settings);
    } catch (const std::exception& e) {
      return Reply::fail(std::string("falha ao executar a gravação: ") + e.what());
    }
  });
}

}  // namespace pravelin
