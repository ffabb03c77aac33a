/*
 * Runs an external recorder once per distinct site key and turns each MP4 into a media value that
 * jobs share. sites_to_record picks the keys, record_sites keeps a pool of child processes writing
 * to a temporary folder and loads each finished file into memory, and attach_recordings hands the
 * results to the jobs. Failures travel as values in the Recordings map, so a page that cannot be
 * recorded fails just the jobs that show it. The calls go in that order, because the last step
 * needs the map to complete a waiting job.
 */
#include "sites.hpp"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "common/ffmpeg.hpp"
#include "common/files.hpp"
#include "common/gobject.hpp"
#include "common/process.hpp"
#include "display.hpp"

namespace pravelin::batch {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUnreadable = "a gravação não pôde ser lida";

// The video's length in seconds, read by FFmpeg as the editor's media element would.
Result<double> recording_duration(const fs::path& file) {
  AVFormatContext* raw = nullptr;
  // On failure avformat_open_input frees the context itself, so raw gets its owner only after this
  // check.
  if (auto opened = check(avformat_open_input(&raw, file.c_str(), nullptr, nullptr), kUnreadable);
      !opened) {
    return opened.failure();
  }
  AvFormatInputPtr input(raw);
  if (auto found = check(avformat_find_stream_info(raw, nullptr), kUnreadable); !found) {
    return found.failure();
  }
  const int stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // A file that opens but has no video stream, or no known positive length, is refused as
  // unreadable too.
  if (stream < 0 || raw->duration == AV_NOPTS_VALUE || raw->duration <= 0) {
    return fail(kUnreadable);
  }
  // FFmpeg counts the duration in AV_TIME_BASE units, millionths of a second: 4500000 becomes 4.5.
  return static_cast<double>(raw->duration) / AV_TIME_BASE;
}

Result<Recording> read_recording(const SiteKey& site, const fs::path& file) {
  // The duration comes first, so a file that FFmpeg rejects is refused before it is loaded and
  // encoded whole.
  auto duration = recording_duration(file);
  if (!duration) {
    return duration.failure();
  }
  auto bytes = read_file(file);
  if (!bytes) {
    return bytes.failure();
  }
  GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size()));
  const auto& g = site.geometry;
  // The size is rounded to the nearest pixel: a width of 412 at scale 2.625 is 1081.5 and becomes
  // 1082.
  return Recording{std::string("data:video/mp4;base64,") + encoded.get(),
                   static_cast<int>(std::lround(g.width * g.scale)),
                   static_cast<int>(std::lround(g.height * g.scale)), *duration};
}

// The recorder's standard error, which is its message on failure.
std::string message_of(const fs::path& log, int status) {
  // A log that cannot be read counts as empty, so the message falls back to the signal or exit
  // status below.
  auto text = read_file(log);
  std::string message = text ? *text : std::string();
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  if (!message.empty()) {
    return message;
  }
  if (WIFSIGNALED(status)) {
    return "o gravador terminou pelo sinal " + std::to_string(WTERMSIG(status));
  }
  return "o gravador " + status_text(status);
}

// One recorder in flight. record_sites fills it by position, so the order of the fields matters
// there as well as for destruction; `site` is an index into its list of sites.
struct Started {
  std::size_t site = 0;
  fs::path video;
  fs::path log;
  Clock::time_point since;
  std::optional<VirtualDisplay> display;  // outlives the recorder it serves
  Child child;
};

// Runs the recorder without a shell: standard input and output on /dev/null,
// standard error to `log`; it dies with this program.
Result<Child> spawn(std::vector<std::string> args, const fs::path& log,
                    const std::optional<VirtualDisplay>& display) {
  Command command{std::move(args)};
  if (display) command.environment = with_display(current_environment(), display->name());
  command.output = Stream::null;
  command.error = Stream::file;
  command.error_file = log;
  command.death_signal = SIGTERM;
  return Child::start(command);
}

}  // namespace

std::vector<SiteKey> sites_to_record(const std::vector<Job>& jobs) {
  // The set drops duplicates and sorts: two jobs showing one address at the same geometry ask for
  // one recording.
  std::set<SiteKey> sites;
  for (const auto& job : jobs) {
    if (job.complete || !job.failed.empty() || up_to_date(job)) {
      continue;
    }
    for (const auto& [device, site] : job.sites) sites.insert(site);
  }
  return {sites.begin(), sites.end()};
}

std::vector<std::string> recorder_command(const RecorderOptions& options, const SiteKey& site,
                                          const fs::path& output) {
  std::vector<std::string> command;
  command.push_back(options.pagereel.string());
  command.push_back(site.url);
  for (auto& arg : site.geometry_args()) command.push_back(std::move(arg));
  command.push_back(output.string());
  return command;
}

Recordings record_sites(const std::vector<SiteKey>& sites, const RecorderOptions& options) {
  Recordings recordings;
  if (sites.empty()) {
    return recordings;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) +
                        "/pravelin-sites-XXXXXX";
  // mkdtemp replaces the X's inside `pattern`, so the string holds the real folder name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    const std::string why = "pasta temporária: " + std::string(std::strerror(errno));
    // Each site gets the reason, so attach_recordings marks its jobs failed instead of taking them
    // as not recorded.
    for (const auto& site : sites) recordings.emplace(site, fail(why));
    return recordings;
  }
  const fs::path folder = pattern;
  std::vector<Started> running;
  std::size_t next = 0;
  while (next < sites.size() || !running.empty()) {
    // A `parallel` of 0 counts as 1; otherwise nothing would start and the outer loop would never
    // end.
    while (running.size() < std::max(1U, options.parallel) && next < sites.size()) {
      // Taken before anything can fail, so a site that cannot start is not tried again. The index
      // also names the files, which keeps the address out of the paths.
      const std::size_t index = next++;
      Started started{index,
                      folder / (std::to_string(index) + ".mp4"),
                      folder / (std::to_string(index) + ".err"),
                      Clock::now(),
                      std::nullopt,
                      {}};
      if (options.under_xvfb) {
        auto display = VirtualDisplay::start();
        if (!display) {
          recordings.emplace(sites[index], display.failure());
          continue;
        }
        started.display = std::move(*display);
      }
      auto child = spawn(recorder_command(options, sites[index], started.video), started.log,
                         started.display);
      if (!child) {
        recordings.emplace(sites[index], child.failure());
        continue;
      }
      started.child = std::move(*child);
      running.push_back(std::move(started));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto it = running.begin(); it != running.end();) {
      const auto status = it->child.poll();
      if (!status) {
        // Checked only while the child still runs: one found finished by this poll is judged by
        // its status, however long it took.
        if (Clock::now() - it->since > options.time_limit) {
          it->child.stop(std::chrono::seconds(5));
          recordings.emplace(sites[it->site], fail("a gravação passou do tempo limite"));
          it = running.erase(it);
          continue;
        }
        ++it;
        continue;
      }
      // Refers into `sites`, not into `running`.
      const SiteKey& site = sites[it->site];
      if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
        // Exit status 0 is not enough: an MP4 that cannot be read is stored as a failure here.
        recordings.emplace(site, read_recording(site, it->video));
      } else {
        recordings.emplace(site, fail(message_of(it->log, *status)));
      }
      it = running.erase(it);
    }
  }
  std::error_code ignored;
  // By now the videos and messages are in memory, so nothing refers to the files.
  fs::remove_all(folder, ignored);
  return recordings;
}

void attach_recordings(std::vector<Job>& jobs, const Recordings& recordings) {
  // One media value per recording, shared by every job that shows it.
  std::map<SiteKey, std::shared_ptr<const Json>> media;
  for (auto& job : jobs) {
    if (job.complete || !job.failed.empty()) {
      continue;
    }
    // The first pass only checks and the second only attaches, so a job with a missing or failed
    // recording never ends up with part of its media.
    bool all_made = true;
    for (const auto& [device, site] : job.sites) {
      const auto it = recordings.find(site);
      if (it == recordings.end()) {
        all_made = false;  // not recorded in this run: the job is not rendered
      } else if (!it->second) {
        job.failed = "site " + site.url + ": " + it->second.error();
        break;
      }
    }
    if (!all_made || !job.failed.empty()) {
      continue;
    }
    for (const auto& [device, site] : job.sites) {
      // A new key starts with a null pointer, which marks the first job to need this site; later
      // jobs share the same JSON and its long data URL.
      auto& shared = media[site];
      if (!shared) {
        const Recording& recording = *recordings.at(site);
        shared = std::make_shared<const Json>(Json{{"type", "site"},
                                                   {"url", site.url},
                                                   {"video", recording.video},
                                                   {"width", recording.width},
                                                   {"height", recording.height},
                                                   {"duration", recording.duration}});
      }
      job.site_media.emplace_back(device, shared);
    }
    job.complete = true;
  }
}

}  // namespace pravelin::batch
