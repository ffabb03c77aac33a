/*
 * Runs the queued exports side by side, collects their results and writes the summary. run_local
 * first settles the jobs that need no rendering, then loops: fill the free slots, poll the
 * children's output pipes and a stop pipe, and finish each child whose output ends. start builds a
 * child with its slot's folders and, if asked, its own display; result_line finds the verdict in
 * what it printed. A signal handler only writes to the stop pipe, so the stopping itself happens
 * in the loop.
 */
#include "local.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/files.hpp"
#include "common/process.hpp"
#include "display.hpp"

namespace pravelin::batch {

namespace {

using Clock = std::chrono::steady_clock;

// The handler writes to end 1 and run_local polls end 0.
int g_stop_pipe[2] = {-1, -1};
extern "C" void on_stop(int signo) {
  // write may be called in a signal handler, unlike most library functions. If the pipe is full
  // the byte is lost, but those already in it stop the loop.
  const unsigned char byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] const auto n = ::write(g_stop_pipe[1], &byte, 1);
}

// Members are destroyed last to first, so the child goes before the display it uses.
struct Running {
  std::size_t job = 0;
  unsigned slot = 0;
  std::optional<VirtualDisplay> display;  // outlives the export it serves
  Child child;
  std::string output;
  Clock::time_point started;
};

// The export in its own process group (its web processes with it), dying
// with this program; standard output to a pipe, standard error to the log.
Result<Running> start(const Job& job, std::size_t index, unsigned slot,
                      const std::filesystem::path& folders, const LocalOptions& options) {
  // The clock starts before the virtual display does, so a job's seconds include the server's
  // start.
  Running run{index, slot, std::nullopt, {}, {}, Clock::now()};
  // Data and cache folders per slot.
  const auto slot_dir = folders / ("vaga-" + std::to_string(slot));
  Command command(export_command(options.pravelin, job));
  command.environment = environment_with_folders(slot_dir / "data", slot_dir / "cache");
  if (options.under_xvfb) {
    auto display = VirtualDisplay::start();
    if (!display) return display.failure();
    run.display = std::move(*display);
    command.environment = with_display(std::move(*command.environment), run.display->name());
  }
  command.error = Stream::file;
  command.error_file = job.log_file;
  command.own_group = true;
  auto child = Child::start(command);
  if (!child) return child.failure();
  run.child = std::move(*child);
  return run;
}

// Returns the last line that starts with "ok " or "erro ", or an empty string. Other output is
// skipped: "ok a", "note", "erro b" gives "erro b". A last line without a newline counts too.
std::string result_line(const std::string& output) {
  std::string last;
  std::size_t start = 0;
  while (start < output.size()) {
    auto end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.starts_with("ok ") || line.starts_with("erro ")) last = line;
    start = end + 1;
  }
  return last;
}

// Minutes don't roll over into hours: 125.4 gives "2:05" and 3725 gives "62:05".
std::string duration_text(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// Counts the settled jobs and shows them: a terminal gets one bar redrawn in place, while other
// output gets a line for each job.
class Progress {
 public:
  Progress(std::size_t total, unsigned parallel)
      : total_(total), parallel_(parallel), tty_(::isatty(STDOUT_FILENO) == 1) {}

  void finished(const Job& job, const std::string& status, double seconds,
                const std::string& message) {
    ++done_;
    if (status == "falhou") ++failed_;
    // Up-to-date jobs stay out of the average, as their zero seconds would make the estimate too
    // short.
    if (status != "em dia") {
      rendered_seconds_ += seconds;
      ++rendered_;
    }
    if (tty_) {
      std::printf("\r\033[K");
    }
    // On a terminal only failures leave a lasting line; the bar accounts for the rest.
    if (!tty_ || status == "falhou") {
      std::printf("[%zu/%zu] %s %s (%.1f s)%s%s\n", done_, total_, status.c_str(),
                  job.variant.output.c_str(), seconds, message.empty() ? "" : ": ",
                  message.c_str());
    }
    draw();
  }
  void draw() {
    if (!tty_) {
      std::fflush(stdout);
      return;
    }
    constexpr int width = 30;
    // The division rounds down, so the bar fills only at the end: 7 of 20 gives 210 / 20 = 10
    // marks.
    const int filled = total_ == 0 ? width : static_cast<int>(width * done_ / total_);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(width, '-');
    std::string eta = "--:--";
    // Jobs left times mean seconds, shared among the slots: with 6 left, 90 s spent on 3 and 2
    // slots, 6 * 30 / 2 = 90 s, shown as "1:30".
    if (rendered_ > 0) {
      const double left =
          static_cast<double>(total_ - done_) * (rendered_seconds_ / rendered_) / parallel_;
      eta = duration_text(left);
    }
    std::printf("\r\033[K[%s] %zu/%zu prontas, %zu falharam, faltam ~%s", bar.c_str(), done_,
                total_, failed_, eta.c_str());
    if (done_ == total_) std::printf("\n");
    std::fflush(stdout);
  }

 private:
  std::size_t total_;
  unsigned parallel_;
  bool tty_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::size_t rendered_ = 0;
  double rendered_seconds_ = 0;
};

}  // namespace

int run_local(std::vector<Job>& jobs, const LocalOptions& options) {
  // Indexed by job, so the summary keeps the jobs' order whatever order they finish in.
  std::vector<std::string> summary(jobs.size());
  std::vector<std::size_t> failed;
  Progress progress(jobs.size(), options.parallel);
  std::vector<std::size_t> queue;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // This test comes first, so a current output still counts when its site recording failed this
    // time.
    if (up_to_date(jobs[i])) {
      summary[i] = summary_line(jobs[i], "em dia", 0, "");
      progress.finished(jobs[i], "em dia", 0, "");
    } else if (!jobs[i].failed.empty() || !jobs[i].complete) {
      // Its site could not be recorded: nothing to render.
      const std::string message =
          jobs[i].failed.empty() ? "a gravação do site não foi feita" : jobs[i].failed;
      forget_done(jobs[i]);
      summary[i] = summary_line(jobs[i], "falhou", 0, message);
      failed.push_back(i);
      progress.finished(jobs[i], "falhou", 0, message);
    } else {
      queue.push_back(i);
    }
  }

  ::pipe2(g_stop_pipe, O_CLOEXEC | O_NONBLOCK);
  // The handlers go in after the pipe is made, since a signal may arrive at once and on_stop
  // writes to it.
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signo, &action, nullptr);

  std::vector<Running> running;
  std::vector<bool> busy(options.parallel, false);
  std::size_t next = 0;
  char folders_pattern[] = "/tmp/pravelin-batch-XXXXXX";
  const std::filesystem::path folders =
      ::mkdtemp(folders_pattern) != nullptr ? folders_pattern : "/tmp";
  bool stopped = false;
  const auto finish = [&](Running& run, int status) {
    Job& job = jobs[run.job];
    const double seconds = std::chrono::duration<double>(Clock::now() - run.started).count();
    const std::string line = result_line(run.output);
    // Exit status 0 isn't enough; the export must also have reported "ok ".
    const bool good = WIFEXITED(status) && WEXITSTATUS(status) == 0 && line.starts_with("ok ");
    std::string message;
    if (good) {
      // If the stamp can't be written the variant still counts as "ok", with the reason as its
      // message, but a later run won't find the new stamp.
      if (auto marked = mark_done(job); !marked) message = marked.error();
    } else {
      // An older stamp left here could match again if the inputs were changed back, and the failed
      // output would pass as current.
      forget_done(job);
      message = line.starts_with("erro ") ? line.substr(5)
                : WIFSIGNALED(status) ? "terminou pelo sinal " + std::to_string(WTERMSIG(status))
                                      : "saiu sem resultado (veja " + job.log_file.string() + ")";
      failed.push_back(run.job);
    }
    summary[run.job] = summary_line(job, good ? "ok" : "falhou", seconds, message);
    progress.finished(job, good ? "ok" : "falhou", seconds, message);
  };

  while (!stopped && (next < queue.size() || !running.empty())) {
    while (running.size() < options.parallel && next < queue.size()) {
      const std::size_t index = queue[next++];
      // Takes the lowest free slot. One exists because fewer than `parallel` exports are running,
      // and no two running exports share a slot's folders.
      const auto slot =
          static_cast<unsigned>(std::find(busy.begin(), busy.end(), false) - busy.begin());
      auto run = start(jobs[index], index, slot, folders, options);
      // A job that can't start takes no slot, so the next one in the queue is tried at once.
      if (!run) {
        summary[index] = summary_line(jobs[index], "falhou", 0, run.error());
        failed.push_back(index);
        progress.finished(jobs[index], "falhou", 0, run.error());
        continue;
      }
      busy[slot] = true;
      running.push_back(std::move(*run));
    }
    // Entry 0 is the stop pipe and entry i + 1 belongs to running[i]; the list is rebuilt each
    // round because `running` changes.
    std::vector<pollfd> fds{{g_stop_pipe[0], POLLIN, 0}};
    for (auto& run : running) fds.push_back({run.child.output().get(), POLLIN, 0});
    // A signal can interrupt poll before it reports the stop byte. The revents are then still
    // zero, and the next round finds the byte.
    if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      stopped = true;
      break;
    }
    std::vector<bool> ready(running.size());
    for (std::size_t i = 0; i < running.size(); ++i) {
      ready[i] = (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
    // k follows the polled positions and i the shrinking list. If exports 0 and 2 of three are
    // ready and 0 ends, old export 1 is met at i = 0, k = 1 and old export 2 at i = 1, k = 2.
    for (std::size_t i = 0, k = 0; i < running.size(); ++k) {
      if (!ready[k]) {
        ++i;
        continue;
      }
      char buffer[4096];
      // One read per round keeps a talkative export from holding up the others; what is left makes
      // the next poll return at once.
      const auto n = ::read(running[i].child.output().get(), buffer, sizeof buffer);
      if (n > 0) {
        running[i].output.append(buffer, static_cast<std::size_t>(n));
        ++i;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        ++i;
        continue;
      }
      running[i].child.output().reset();
      finish(running[i], running[i].child.wait());  // its web processes go with its group
      // The slot must be freed before the erase, after which position i holds another export.
      busy[running[i].slot] = false;
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (stopped) {
    // All exports are signalled first so they share one two-second wait instead of having one
    // each.
    for (auto& run : running) run.child.signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (auto& run : running) {
      run.child.stop(std::chrono::milliseconds(0));
      summary[run.job] = summary_line(jobs[run.job], "interrompida", 0, "");
    }
    // The children and their displays are let go before the folders they used are removed.
    running.clear();
  }

  // When mkdtemp failed, `folders` is /tmp itself, which must not be removed.
  if (folders != "/tmp") {
    std::error_code ignored;
    std::filesystem::remove_all(folders, ignored);
  }
  // After a stop, jobs that were never started have an empty entry and so add no line.
  std::string text;
  for (const auto& line : summary) text += line;
  if (auto written = write_file_atomic(options.summary, text); !written) {
    std::fprintf(stderr, "erro não foi possível gravar o resumo: %s\n", written.error().c_str());
  }
  if (stopped) {
    std::fprintf(stderr, "erro lote interrompido; rode de novo para continuar\n");
    return 1;
  }
  if (!failed.empty()) {
    // Failures were added as they happened; sorting lists them in the jobs' order.
    std::sort(failed.begin(), failed.end());
    std::fprintf(stderr, "erro %zu de %zu variações falharam:\n", failed.size(), jobs.size());
    for (auto index : failed) {
      std::fprintf(stderr, "  %s (%s)\n", jobs[index].variant.output.c_str(),
                   jobs[index].variant.where.c_str());
    }
    return 1;
  }
  std::printf("ok %zu variações em %s\n", jobs.size(), options.summary.parent_path().c_str());
  return 0;
}

}  // namespace pravelin::batch
