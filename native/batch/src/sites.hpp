// Sites on screens: every distinct (address, screen geometry) that the
// variants still to render need is recorded once with the recorder
// (`pagereel`) before any export starts, and the video is put into each
// derived project as the editor's "record site" does.
//
//   auto recordings = record_sites(sites_to_record(jobs), options);
//   attach_recordings(jobs, recordings);  // failures end up in Job::failed
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "jobs.hpp"

namespace pravelin::batch {

struct RecorderOptions {
  std::filesystem::path pagereel;  // the recorder
  bool under_xvfb = false;         // no display: each gets a virtual display of its own
  unsigned parallel = 2;           // recordings at a time
  // The recorder gives up on a page after 45 s by itself; this only stops one
  // that hangs.
  std::chrono::milliseconds time_limit{std::chrono::minutes(10)};
};

// A recording as a device's media holds it.
struct Recording {
  std::string video;  // data URL of the MP4
  int width = 0;      // the screen in device pixels
  int height = 0;
  double duration = 0;  // seconds
};

using Recordings = std::map<SiteKey, Result<Recording>>;

// The distinct sites of the jobs that will render (not up to date, not failed).
std::vector<SiteKey> sites_to_record(const std::vector<Job>& jobs);

// The recorder's command line for one site, the address passed as one argument.
std::vector<std::string> recorder_command(const RecorderOptions& options, const SiteKey& site,
                                          const std::filesystem::path& output);

// Records every site, at most `options.parallel` at a time: the recording, or
// the recorder's own message.
Recordings record_sites(const std::vector<SiteKey>& sites, const RecorderOptions& options);

// Puts the recordings into the derived projects of the jobs that wait for
// them; a job one of whose recordings failed gets the reason in `failed`.
void attach_recordings(std::vector<Job>& jobs, const Recordings& recordings);

}  // namespace pravelin::batch
